// The owners' own record of a hand-over: an NF-e, a voiding, a cancellation or a letter handed to
// the monitor and not answered is a state of its own, whatever the monitor did with the file,
// and each owner answers every action in it; the answers that end it (an error report, a
// refusal, the authority not holding the key, an outcome) and the ones that do not (a duplicate).
#include "eventos_apoio.h"

#include "invoice/chave_acesso.h"
#include "nfe/acoes_nfe.h"
#include "nfe/cancelamento.h"
#include "nfe/cartacorrecao.h"
#include "nfe/entregas_nfe.h"
#include "nfe/eventos_consultados.h"
#include "nfe/monitor_pastas.h"
#include "nfe/registro_emissao.h"

namespace eventos {

namespace {

using nfe::estado::Acao;
using nfe::estado::Pedido;

// 0: allowed; -1: refused by the program's own rule; otherwise the authority's rule refusing it.
constexpr int L = 0, P = -1;

enum class Fora { Nfe, NfeContingencia, Inutilizacao, Cancelamento, Carta };

QString IdInutilizacao()
{
    return eventos::IdInutilizacao("35");
}

// NF-e 1/123 with one request of that kind handed over as its road hands it over, the monitor
// keeping no file of it (let out of processing, or picked up and sent).
void Entrega(Ambiente& a, Fora f)
{
    const auto b = a.inst.banco();
    switch (f) {
    case Fora::Nfe:
        a.gravaNota("123", kChave, "N", "N");
        return;
    case Fora::NfeContingencia:
        a.gravaNota("123", kChave, "N", "");
        ASSERT_TRUE(nfe::estado::RegistraEntrega(b, "1", "123", 2, kChave));
        return;
    case Fora::Inutilizacao:
        ASSERT_EQ(nfe::estado::RegistraDigitacao(b, "1", "123"), "");
        ASSERT_EQ(nfe::inut::Entrega(b, "1", "123", IdInutilizacao(), [] { return QString(); }), "");
        return;
    case Fora::Cancelamento:
    case Fora::Carta: {
        a.gravaNota();
        const bool canc = f == Fora::Cancelamento;
        ASSERT_EQ(nfe::EntregaSePermitida(b, "1", "123", canc ? nfe::AcaoNota::Cancelar : nfe::AcaoNota::CartaCorrecao,
                                          [&] {
                                              nfe::estado::RegistraPedidoEntregue(
                                                  *b, canc ? Pedido::Cancelamento : Pedido::CartaCorrecao, "1", "123",
                                                  kChave, canc ? 0 : 1);
                                          }),
                  "");
        return;
    }
    }
}

QString ConsultaSituacao(Ambiente& a, const QString& cStat, const QByteArray& eventos);

// The request of NF-e 1/123 handed over by Entrega sent again, as its road sends it, once the
// monitor took it (nothing of it in its folders) and no answer of it came: the voiding asked
// again; the cancellation and letter 1 asked again
// after the status query found the NF-e authorised and neither registered.
void Reenvia(Ambiente& a, Fora f)
{
    const auto b = a.inst.banco();
    switch (f) {
    case Fora::Inutilizacao:
        ASSERT_EQ(nfe::inut::Entrega(b, "1", "123", IdInutilizacao(), [] { return QString(); }), "");
        break;
    case Fora::Cancelamento:
    case Fora::Carta: {
        const bool canc = f == Fora::Cancelamento;
        const auto feito = nfe::estado::RegistraEventosConsultados(b, kChave, ConsultaSituacao(a, "100", {}));
        ASSERT_TRUE(canc ? feito.cancelamentoEncerrado : feito.cartasEncerradas.contains(1));
        fs::DeleteFile(a.pastas.retorno + kChave + "-sit.xml");
        const nfe::estado::NaEntrega tomada =
            canc ? nfe::estado::PastasNaEntrega(
                       nfe::cancelamento::ArquivoPedido(kChave),
                       {nfe::cancelamento::ArquivoResposta(kChave), nfe::cancelamento::ArquivoErroResposta(kChave)})
                 : nfe::estado::PastasNaEntrega(nfe::cce::ArquivoPedido(kChave, 1),
                                                {a.pastas.retorno + nfe::cce::NomeResposta(kChave, 1),
                                                 a.pastas.retorno + nfe::cce::NomeErro(kChave, 1)});
        ASSERT_EQ(nfe::EntregaSePermitida(b, "1", "123", canc ? nfe::AcaoNota::Cancelar : nfe::AcaoNota::CartaCorrecao,
                                          [&] {
                                              nfe::estado::RegistraPedidoEntregue(
                                                  *b, canc ? Pedido::Cancelamento : Pedido::CartaCorrecao, "1", "123",
                                                  kChave, canc ? 0 : 1, 0, nullptr, tomada);
                                          }),
                  "");
        break;
    }
    default:
        FAIL();
    }
    const auto aberta = nfe::estado::EntregaAberta(*b, f == Fora::Inutilizacao    ? Pedido::Inutilizacao
                                                        : f == Fora::Cancelamento ? Pedido::Cancelamento
                                                                                  : Pedido::CartaCorrecao,
                                                   "1", "123");
    ASSERT_TRUE(aberta);
    EXPECT_EQ(aberta->anteriores, 1);
}

}  // namespace

// Every kind of request handed over and not answered, against every action of the NF-e's owner
// and both of the voiding's: nothing of a number goes while its NF-e or its voiding is out (a
// voiding out refuses the NF-e as the authority would, 206), no second cancellation while one is
// out (573), no letter of a sequence out (its window asks), and what an authorised NF-e
// otherwise allows stays allowed, a letter of the next sequence too.
TEST(EntregasEstado, EachKindHandedOverAndNotAnsweredAgainstEveryAction)
{
    struct Linha {
        Fora fora;
        const char* nome;
        // Editar, Enviar, Reenviar, Imprimir, Cancelar, CartaCorrecao, Inutilizar, IncluirManifesto,
        // IncluirGnre, LiberarPedido, ConfirmarManual
        int regra[11];
        int solicitar, registrar;  // the voiding's request and its recording
    } linhas[] = {
        {Fora::Nfe, "NF-e", {P, P, P, P, 580, 580, 241, P, P, P, L}, 241, 241},
        {Fora::NfeContingencia, "NF-e em contingência", {P, P, L, L, 217, 217, 241, L, L, P, L}, 241, 241},
        // The same voiding may go again: the authority's answer to it ends the wait.
        {Fora::Inutilizacao, "inutilização", {206, 206, 206, 206, 206, 206, L, 206, 206, 206, 206}, L, L},
        {Fora::Cancelamento, "cancelamento", {P, 204, 204, L, 573, L, 241, L, L, P, P}, 241, 241},
        {Fora::Carta, "carta de correção", {P, 204, 204, L, L, L, 241, L, L, P, P}, 241, 241},
    };
    static_assert(std::size(nfe::estado::kAcoes) == 11);
    for (const Linha& l : linhas) {
        Ambiente a;
        Entrega(a, l.fora);
        // Whatever the monitor did with the request's file: nothing of it is in its folders.
        for (const QString& pasta : {a.pastas.envio, a.pastas.enviados + "EmProcessamento/"})
            ASSERT_TRUE(fs::ListFiles(pasta, "*").isEmpty()) << pasta.toStdString();
        for (size_t i = 0; i < std::size(nfe::estado::kAcoes); ++i) {
            const Acao acao = nfe::estado::kAcoes[i];
            SCOPED_TRACE(std::string(l.nome) + " / " + nfe::estado::NomeAcao(acao).toStdString());
            const auto r = nfe::estado::PermiteNota(a.inst.banco(), "1", "123", acao);
            EXPECT_EQ(bool(r), l.regra[i] == L) << r.recusa.toStdString();
            if (l.regra[i] > 0) {
                EXPECT_EQ(r.regra, l.regra[i]);
                EXPECT_TRUE(r.recusa.contains(QStringLiteral("rejeição %1").arg(l.regra[i]))) << r.recusa.toStdString();
            }
        }
        for (const auto& [acao, regra] : {std::pair{nfe::inut::Acao::Solicitar, l.solicitar},
                                         std::pair{nfe::inut::Acao::Registrar, l.registrar}}) {
            SCOPED_TRACE(std::string(l.nome) + " / inutilização " + std::to_string(static_cast<int>(acao)));
            const QString r = nfe::inut::Recusa(a.inst.banco(), acao, "1", "123");
            if (regra == L)
                EXPECT_EQ(r, "");
            else
                EXPECT_TRUE(r.endsWith(QStringLiteral("(recusado pelo sistema, nada foi enviado; na SEFAZ: rejeição %1)")
                                           .arg(regra)))
                    << r.toStdString();
        }
        // The letter's sequence out is not offered nor sent again; the next one is.
        EXPECT_EQ(nfe::cce::SequenciaFora(*a.inst.banco(), "1", "123", kChave, 1), l.fora == Fora::Carta);
        EXPECT_FALSE(nfe::cce::SequenciaFora(*a.inst.banco(), "1", "123", kChave, 2));
        if (l.fora == Fora::Carta) {
            nfe::cce::CriaTabelaCartaCorr(*a.inst.banco());
            EXPECT_EQ(nfe::cce::ProximaSequencia(*a.inst.banco(), "1", "123", kChave), 2);
        }
    }
}

// What ends a request out and what does not: the monitor's error report, a refusal of this very
// request, the authority answering the status query that it does not hold the key, and the
// outcome end it (the action it held back is allowed again, or the outcome stands); a duplicate
// answer (204, 563, 573) says the authority registered it and ends nothing.
TEST(EntregasEstado, WhatEndsARequestOutAndWhatDoesNot)
{
    // ErroDoLote1, ErroDoLote12: the NF-e request numbered batch 1, the error report naming batch
    // 1 (as the monitor writes it, with its zeros) or batch 12.
    enum Fim { ErroMonitor, Recusa, Duplicidade, NaoConsta, ErroDoLote1, ErroDoLote12 };
    struct Caso {
        Fora fora;
        Fim fim;
        Acao acao;     // the action the request out held back
        bool libera;   // allowed once that answer is there
        // The answer is an earlier request's: it lands while this one, sent again, still lies
        // in the monitor's send folder.
        bool reenvio = false;
        // The answer is an earlier request's that the monitor had taken and not answered when
        // this one was sent again: it lands once the monitor took this one too (nothing of it
        // is left in the send folder). This request's own answer, landing next, names no request
        // either: it ends nothing, and the status query (the voiding: the earlier request no
        // longer answerable) is the way out.
        bool tomada = false;
    } casos[] = {
        {Fora::Nfe, ErroMonitor, Acao::Editar, true},
        {Fora::Nfe, NaoConsta, Acao::Editar, true},
        {Fora::Nfe, ErroDoLote1, Acao::Editar, true},
        {Fora::Nfe, ErroDoLote12, Acao::Editar, false},
        {Fora::Inutilizacao, ErroMonitor, Acao::Enviar, true},
        {Fora::Inutilizacao, Recusa, Acao::Enviar, true},
        {Fora::Inutilizacao, Duplicidade, Acao::Enviar, false},
        {Fora::Cancelamento, ErroMonitor, Acao::Cancelar, true},
        {Fora::Cancelamento, Recusa, Acao::Cancelar, true},
        {Fora::Cancelamento, Duplicidade, Acao::Cancelar, false},
        {Fora::Carta, ErroMonitor, Acao::CartaCorrecao, true},
        {Fora::Carta, Recusa, Acao::CartaCorrecao, true},
        {Fora::Nfe, ErroMonitor, Acao::Editar, false, true},
        {Fora::Inutilizacao, ErroMonitor, Acao::Enviar, false, true},
        {Fora::Inutilizacao, Recusa, Acao::Enviar, false, true},
        {Fora::Cancelamento, ErroMonitor, Acao::Cancelar, false, true},
        {Fora::Cancelamento, Recusa, Acao::Cancelar, false, true},
        {Fora::Inutilizacao, ErroMonitor, Acao::Enviar, false, false, true},
        {Fora::Inutilizacao, Recusa, Acao::Enviar, false, false, true},
        {Fora::Cancelamento, ErroMonitor, Acao::Cancelar, false, false, true},
        {Fora::Cancelamento, Recusa, Acao::Cancelar, false, false, true},
        {Fora::Carta, ErroMonitor, Acao::CartaCorrecao, false, false, true},
        {Fora::Carta, Recusa, Acao::CartaCorrecao, false, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.fora)) + "/" + std::to_string(c.fim) +
                     (c.reenvio ? " reenvio" : "") + (c.tomada ? " tomada" : ""));
        Ambiente a;
        Entrega(a, c.fora);
        const auto b = a.inst.banco();
        if (c.tomada)
            Reenvia(a, c.fora);
        if (c.reenvio) {
            a.monitor->Para();
            const QString pedido = c.fora == Fora::Inutilizacao ? nfe::inut::ArquivoPedido(IdInutilizacao())
                                   : c.fora == Fora::Nfe        ? nfe::ArquivoPedidoNfe(kChave)
                                                                : nfe::cancelamento::ArquivoPedido(kChave);
            ASSERT_TRUE(a.monitor->Grava(pedido, "<pedido/>"));
        }
        const auto retido = [&] {
            if (c.fora == Fora::Carta)
                return nfe::cce::SequenciaFora(*b, "1", "123", kChave, 1);
            return !nfe::estado::PermiteNota(b, "1", "123", c.acao);
        };
        ASSERT_TRUE(retido());
        const auto grava = [&](const QString& nome, const QByteArray& texto) {
            ASSERT_TRUE(a.monitor->Grava(a.pastas.retorno + nome, texto));
        };
        switch (c.fora) {
        case Fora::NfeContingencia:
            break;
        case Fora::Nfe:
            if (c.fim == ErroMonitor) {
                grava(kChave + "-nfe.err", "Rejeicao: Falha no Schema XML da NF-e\r\n");
            } else if (c.fim == ErroDoLote1 || c.fim == ErroDoLote12) {
                nfe::estado::GuardaLoteEntrega(*b, kChave, "1");
                grava(kChave + "-nfe.err", QByteArray("Lote: ") + (c.fim == ErroDoLote1 ? "000000000000001" : "12") +
                                               " - Falha na conexao com a SEFAZ\r\n");
            } else {
                // The status query as the query window records it.
                grava(kChave + "-sit.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsSitNFe versao=\"4.00\" "
                                           "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><cStat>217"
                                           "</cStat><xMotivo>Rejeicao: NF-e nao consta na base de dados da SEFAZ"
                                           "</xMotivo></retConsSitNFe>");
                EXPECT_EQ(nfe::RegistraConsultaSituacao(b, kChave, a.pastas.retorno + kChave + "-sit.xml"), "217");
                fs::DeleteFile(a.pastas.retorno + kChave + "-sit.xml");
            }
            break;
        case Fora::Inutilizacao: {
            const QString id = IdInutilizacao();
            if (c.fim == ErroMonitor)
                grava(id + "-inu.err", "Falha na conexao com a SEFAZ\r\n");
            else
                grava(id + "-inu.txt", QByteArray("Inutilizacao processada\r\n") +
                                           (c.fim == Recusa ? "252" : "563") + ";Rejeicao;;2024-05-06T10:00:00\r\n");
            break;
        }
        case Fora::Cancelamento:
            if (c.fim == ErroMonitor)
                grava(kChave + "-env-canc.err", "Falha na conexao com a SEFAZ\r\n");
            else
                grava(kChave + "-ret-env-canc.txt", "2;STANDIN-1.0;" + QByteArray(c.fim == Recusa ? "501" : "573") +
                                                        ";Rejeicao;" + kChave.toLatin1() + ";110111;1;;2024-05-06T10:00:00\r\n");
            break;
        case Fora::Carta:
            if (c.fim == ErroMonitor)
                grava(nfe::cce::NomeErro(kChave, 1), "Falha na conexao com a SEFAZ\r\n");
            else
                grava(nfe::cce::NomeResposta(kChave, 1),
                      "<?xml version=\"1.0\"?>\r\n<retEnvEvento><cStat>128</cStat><retEvento><infEvento><cStat>594"
                      "</cStat><xMotivo>Rejeicao</xMotivo></infEvento></retEvento></retEnvEvento>\r\n");
            break;
        }
        EXPECT_EQ(retido(), !c.libera);
        if (!c.tomada)
            continue;
        // The request's own answer, after the earlier one's was read.
        switch (c.fora) {
        case Fora::Inutilizacao:
            if (c.fim == ErroMonitor)
                grava(IdInutilizacao() + "-inu.err", "Falha na conexao com a SEFAZ\r\n");
            else
                grava(IdInutilizacao() + "-inu.txt", "Inutilizacao processada\r\n252;Rejeicao;;2024-05-06T10:00:00\r\n");
            break;
        case Fora::Cancelamento:
            if (c.fim == ErroMonitor)
                grava(kChave + "-env-canc.err", "Falha na conexao com a SEFAZ\r\n");
            else
                grava(kChave + "-ret-env-canc.txt", "2;STANDIN-1.0;501;Rejeicao;" + kChave.toLatin1() +
                                                        ";110111;1;;2024-05-06T10:00:00\r\n");
            break;
        case Fora::Carta:
            // Its window's wait put the earlier request's answer aside when it found it.
            EXPECT_TRUE(nfe::cce::DescartaRespostaAnterior(*b, "1", "123", kChave, 1));
            if (c.fim == ErroMonitor)
                grava(nfe::cce::NomeErro(kChave, 1), "Falha na conexao com a SEFAZ\r\n");
            else
                grava(nfe::cce::NomeResposta(kChave, 1),
                      "<?xml version=\"1.0\"?>\r\n<retEnvEvento><cStat>128</cStat><retEvento><infEvento><cStat>594"
                      "</cStat><xMotivo>Rejeicao</xMotivo></infEvento></retEvento></retEnvEvento>\r\n");
            break;
        default:
            break;
        }
        // Neither answer names its request, and either request could own either: the own one is
        // kept with the record and shown, and ends nothing by when it landed.
        if (c.fora == Fora::Carta)
            nfe::cce::DescartaRespostaAnterior(*b, "1", "123", kChave, 1);
        EXPECT_TRUE(retido());
        EXPECT_EQ(b->Scalar("select count(*) from respostas_incertas").toInt(), 2);
        if (c.fora == Fora::Inutilizacao) {
            // The voiding has no status query: asking again is its way out. What was kept with the
            // request may have been its own: the next request owes nothing, and what lands under
            // the name is its own answer.
            ASSERT_EQ(nfe::inut::Entrega(b, "1", "123", IdInutilizacao(), [] { return QString(); }), "");
            const auto terceira = nfe::estado::EntregaAberta(*b, Pedido::Inutilizacao, "1", "123");
            ASSERT_TRUE(terceira);
            EXPECT_EQ(terceira->anteriores, 0);
            if (c.fim == ErroMonitor)
                grava(IdInutilizacao() + "-inu.err", "Falha na conexao com a SEFAZ\r\n");
            else
                grava(IdInutilizacao() + "-inu.txt", "Inutilizacao processada\r\n252;Rejeicao;;2024-05-06T10:00:00\r\n");
        } else {
            // The status query, which finds no event of the name, ends the request.
            nfe::estado::RegistraEventosConsultados(b, kChave, ConsultaSituacao(a, "100", {}));
            fs::DeleteFile(a.pastas.retorno + kChave + "-sit.xml");
        }
        EXPECT_FALSE(retido());
    }
}

namespace {

// The status query's answer for kChave filed in the return folder, with the events given.
QString ConsultaSituacao(Ambiente& a, const QString& cStat, const QByteArray& eventos = {})
{
    const QString arquivo = a.pastas.retorno + kChave + "-sit.xml";
    EXPECT_TRUE(a.monitor->Grava(arquivo, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsSitNFe versao=\"4.00\">"
                                          "<tpAmb>2</tpAmb><cStat>" + cStat.toLatin1() + "</cStat><xMotivo>Resposta"
                                          "</xMotivo><chNFe>" + kChave.toLatin1() + "</chNFe>" + eventos +
                                          "</retConsSitNFe>"));
    return arquivo;
}

// An event the authority registered (135), as a status query lists it.
QByteArray EventoListado(const QString& chave, const char* tpEvento, const char* tpAmb)
{
    const bool carta = QByteArray(tpEvento) == "110110";
    return "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento><cOrgao>35</cOrgao><tpAmb>" +
           QByteArray(tpAmb) + "</tpAmb><chNFe>" + chave.toLatin1() + "</chNFe><dhEvento>2024-05-06T11:00:00-03:00"
           "</dhEvento><tpEvento>" + tpEvento + "</tpEvento><nSeqEvento>1</nSeqEvento><detEvento>" +
           (carta ? "<xCorrecao>PESO BRUTO CORRETO 3,000 KG</xCorrecao>" : "<xJust>CLIENTE DESISTIU DA COMPRA</xJust>") +
           "</detEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento><tpAmb>" + tpAmb +
           "</tpAmb><cStat>135</cStat><chNFe>" + chave.toLatin1() + "</chNFe><nProt>135240000099999</nProt>"
           "</infEvento></retEvento></procEventoNFe>";
}

}  // namespace

// A status query the authority answers about its service (108 paralysed for a moment, 109
// paralysed, 656 consumption refused), not about the NF-e, says nothing of the cancellation or
// the letter out: they wait on. Only the NF-e answered authorised (100) with none of them listed
// ends them.
TEST(EntregasEstado, AStatusQueryAnsweredAboutTheServiceEndsNoEventOut)
{
    for (const Fora f : {Fora::Cancelamento, Fora::Carta})
        for (const char* cStat : {"108", "109", "656", "100"}) {
            SCOPED_TRACE(std::string(f == Fora::Carta ? "carta " : "cancelamento ") + cStat);
            Ambiente a;
            Entrega(a, f);
            const auto b = a.inst.banco();
            const auto fora = [&] {
                return f == Fora::Carta ? nfe::estado::EntregaAberta(*b, Pedido::CartaCorrecao, "1", "123", 1).has_value()
                                        : nfe::estado::EntregaAberta(*b, Pedido::Cancelamento, "1", "123").has_value();
            };
            ASSERT_TRUE(fora());
            const auto feito = nfe::estado::RegistraEventosConsultados(b, kChave, ConsultaSituacao(a, cStat));
            const bool encerra = QByteArray(cStat) == "100";
            EXPECT_EQ(fora(), !encerra);
            EXPECT_EQ(feito.cancelamentoEncerrado, encerra && f == Fora::Cancelamento);
            EXPECT_EQ(feito.cartasEncerradas.size(), encerra && f == Fora::Carta ? 1 : 0);
            EXPECT_EQ(a.inst.banco()->Scalar("select ok from nf_dados where nfnr = '123'").toString(), "S");
        }
}

// The events a status query lists are recorded on this invoice only when they are this NF-e's,
// registered in the company's environment: a cancellation or a letter listed under another key
// of the company, or registered in production while the company issues in homologation, records
// nothing.
TEST(EntregasEstado, AnEventListedUnderAnotherKeyOrEnvironmentRecordsNothing)
{
    // The company's NF-e 124 of the same series and month.
    const QString corpo = kChave.left(25) + "000000124" + kChave.mid(34, 9);
    const QString outra = corpo + QString::number(saida::DigitoVerificadorChave(corpo));
    struct Caso {
        const char* nome;
        const char* tpEvento;
        bool outraChave;
        const char* tpAmb;
        bool grava;
    } casos[] = {
        {"cancelamento desta chave", "110111", false, "2", true},
        {"cancelamento de outra chave", "110111", true, "2", false},
        {"cancelamento em producao", "110111", false, "1", false},
        {"cancelamento por substituicao de outra chave", "110112", true, "2", false},
        {"carta desta chave", "110110", false, "2", true},
        {"carta de outra chave", "110110", true, "2", false},
        {"carta em producao", "110110", false, "1", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente a;
        a.gravaNota();
        a.gravaNota("124", outra);
        const auto b = a.inst.banco();
        nfe::cce::CriaTabelaCartaCorr(*b);  // as the letter window leaves it
        const bool carta = QByteArray(c.tpEvento) == "110110";
        const auto feito = nfe::estado::RegistraEventosConsultados(
            b, kChave, ConsultaSituacao(a, "100", EventoListado(c.outraChave ? outra : kChave, c.tpEvento, c.tpAmb)));
        EXPECT_EQ(feito.cancelamentoGravado, c.grava && !carta);
        EXPECT_EQ(feito.cartasGravadas.size(), c.grava && carta ? 1 : 0);
        EXPECT_EQ(nfe::cce::CartaGravada(*b, "1", "123", 1), c.grava && carta);
        EXPECT_EQ(b->Scalar("select ok from nf_dados where nfnr = '123'").toString(), c.grava && !carta ? "C" : "S");
        EXPECT_EQ(b->Scalar("select ok from nf_dados where nfnr = '124'").toString(), "S");
        // The cancellation is recorded, but no request of this program asked it (none was handed over):
        // what the answer lists is not kept as the event's copy, and the package names it as lacking.
        const QString guardado = nfe::cancelamento::EventoGuardado(kChave);
        EXPECT_TRUE(guardado.isEmpty());
        EXPECT_TRUE(nfe::cancelamento::EventoGuardado(outra).isEmpty());
        if (!guardado.isEmpty()) {
            EXPECT_TRUE(nfe::cancelamento::LeEventoArquivado(guardado));
        }
    }
}

// The outcome recorded ends the NF-e's request, and a request sent again replaces the one before
// it: one request of a kind is out at a time, and none once the number is settled.
TEST(EntregasEstado, TheOutcomeAndTheRequestSentAgainEndTheOneBefore)
{
    Ambiente a;
    const auto b = a.inst.banco();
    a.gravaNota("123", kChave, "N", "N");
    const auto abertas = [&] {
        return b->Scalar("select count(*) from nf_entregas where desfecho is null").toInt();
    };
    EXPECT_EQ(abertas(), 1);
    ASSERT_TRUE(nfe::estado::RegistraEntrega(b, "1", "123", 1, kChave, nullptr, true));  // the retrieval
    EXPECT_EQ(abertas(), 1);
    const QString arquivo = a.pastas.autorizados + "052024/" + kChave + "-procNFe.xml";
    ASSERT_TRUE(a.monitor->Grava(arquivo, a.monitor->NfeProcessada({}, kChave, "100", {})));
    ASSERT_TRUE(nfe::estado::RegistraProtocolo(b, "1", "123", arquivo).gravado);
    EXPECT_EQ(abertas(), 0);
    EXPECT_EQ(b->Scalar("select desfecho from nf_entregas").toString(), "autorizada 100");
}

// The record's tables are asked of each data file: a second data folder opened in the same
// process, its file made by a release before them, gets them (and the trigger that keeps a key
// replaced) at its first hand-over, and the folder before it keeps its own record.
TEST(EntregasEstado, EachDataFileGetsTheRecordTablesItLacks)
{
    TempInstall atual;
    const auto a = atual.banco();
    TempInstall anterior;  // the shared values now name this one's folders
    const auto b = anterior.banco();
    ASSERT_NE(a->path(), b->path());
    b->Execute("drop trigger nf_dados_guarda_chave");
    b->Execute("drop table nf_chaves");
    b->Execute("drop table nf_entregas");
    for (const auto& banco : {a, b}) {
        nfe::estado::RegistraPedidoEntregue(*banco, Pedido::Cancelamento, "1", "123", kChave, 0);
        EXPECT_TRUE(nfe::estado::EntregaAberta(*banco, Pedido::Cancelamento, "1", "123"));
        nfe::estado::GuardaChave(banco, "1", "123", kChave);
        EXPECT_TRUE(nfe::estado::ChavesDoNumero(banco, "1", "123").contains(kChave));
    }
    EXPECT_EQ(b->Scalar("select count(*) from sqlite_master where name = 'nf_dados_guarda_chave'").toInt(), 1);
    EXPECT_EQ(a->Scalar("select count(*) from nf_entregas").toInt(), 1);
    // A file whose record names no request's copy, its copies kept as text under the record's
    // rowid: the request out keeps its record, gets none, and the old copies go.
    TempInstall antiga;
    const auto c = antiga.banco();
    c->Execute("drop table nf_entregas");
    c->Execute("create table nf_entregas (tipo TEXT, serie TEXT, nfnr TEXT, Chave TEXT, nseq INTEGER, modo INTEGER, "
               "digesto TEXT, lote TEXT, entregue TEXT, desfecho TEXT, encerrada TEXT)");
    c->Execute("create table nf_entregas_copia (entrega INTEGER, tabela TEXT, linha TEXT)");
    c->Execute("insert into nf_entregas (tipo, serie, nfnr, Chave, modo) values ('NFE', '1', '123', ?, 1)", {kChave});
    c->Execute("insert into nf_entregas_copia values (1, 'nf_dados', '{}')");
    const auto fora = nfe::estado::EntregaAberta(*c, Pedido::Nfe, "1", "123");
    ASSERT_TRUE(fora);
    EXPECT_EQ(fora->copia, "");
    EXPECT_EQ(c->Scalar("select count(*) from sqlite_master where name = 'nf_entregas_copia'").toInt(), 0);
    EXPECT_EQ(nfe::estado::RepoeCopiaEntrega(*c, *fora, "1", "123"), std::nullopt);
}

}  // namespace eventos
