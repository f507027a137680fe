// A cancellation the authority registers after the clerk gave up its wait: the invoice
// authorised as the follow-up records it, the cancellation asked through its window, the
// stand-in answering after the window stopped waiting and filing the event under the month the
// request was sent. The start (the routine it runs), the pending list and every reader find it.
#include "cancelamento_apoio.h"

#include "fiscalfiles/efd_contribuicoes.h"
#include "fiscalfiles/saidas_lumo.h"

#include "invoice/estoque_item.h"
#include "nfe/danfe.h"
#include "nfe/frmnfpendente.h"
#include "nfe/acoes_nfe.h"
#include "nfe/monitor_pastas.h"
#include "nfe/registro_emissao.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"
#include "transport/estado_mdfe.h"

#include <QListWidget>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace cancela {
namespace {

// Invoice 123 of series 1 issued on dte, as the invoice window saves it (ok "N", processada
// never written), its items and products as in Base::notaAutorizada, its authorised archive in
// the month of dte, then recorded authorised by the routine the follow-up runs.
void notaEmitidaEAutorizada(Base& b, const QDate& dte)
{
    auto banco = b.e.inst.banco();
    banco->Execute("insert into nf_dados (nfnr, serie, Chave, cdcli, nmcli, cpf, RG, rua, NRCLI, bairro, cep, cidade, "
                   "uf, fone, dte, ok) values ('123', '1', ?, 7, 'CLIENTE TESTE LTDA', '12.345.678/0001-95', 'ISENTO', "
                   "'RUA DAS FLORES', '100', 'CENTRO', '13000-000', 'CAMPINAS', 'SP', '(19) 3333-4444', ?, 'N')",
                   {kChave, db::DateIso(dte)});
    const char* item = "insert into nf_corpo (nfnr, serie, NrItemNF, tipoprod, cdbarra, dspro, qtde, movest, "
                       "tipop, qtum, un) values ('123', '1', ?, ?, ?, ?, ?, ?, '0', ?, ?)";
    banco->Execute(item, {1, "P", "A1", "PRODUTO A", 2.0, "1", 12.0, "CX"});
    banco->Execute(item, {2, "P", "B2", "PRODUTO B", 2.5, "1", 0.0, "UN"});
    for (const char* p : {"A1", "B2"})
        banco->Execute("insert into produtos (cdbarra, dspro, qtde) values (?, 'X', 10)", {QString::fromLatin1(p)});
    const QString mes = dte.toString("MMyyyy");
    ASSERT_TRUE(fs::CreateFolder(b.e.pastas.autorizados + mes, true));
    ASSERT_TRUE(text::WriteFileAtomic(b.e.pastas.autorizados + mes + "/" + kChave + "-procNFe.xml",
                                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc><NFe/><protNFe><infProt><tpAmb>2</tpAmb><chNFe>" +
                                          kChave.toLatin1() + "</chNFe><nProt>" + kProtocolo.toLatin1() +
                                          "</nProt><cStat>100</cStat></infProt></protNFe></nfeProc>"));
    ASSERT_TRUE(nfe::estado::RegistraProtocolo(banco, "1", "123",
                                               b.e.pastas.autorizados + mes + "/" + kChave + "-procNFe.xml")
                    .gravado);
    ASSERT_EQ(b.e.campo("nf_dados", "ok"), "S");
}

// The clerk asks the cancellation through its window and gives up the wait; the stand-in files
// the event (with status cStat) under the month the request was sent, after the window closed.
void cancelaSemEsperar(Base& b, const QString& cStat)
{
    standin::RespostaCancelamento r;
    r.cStat = cStat;
    r.atraso = 200;  // after the minute the window waits
    standin::RegistraCancelamento(*b.e.monitor, r);
    b.e.monitor->Inicia();
    DialogScript d;
    d.onModal<frmnfcancela>([&](frmnfcancela& w) {
        abreNota(w);
        w.txtMotivo->setText(kJustificativa);
        d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes)
            .expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbNo);
        w.Command9->click();
        EXPECT_TRUE(emissao::temLinha(w.List1, "SEM RESPOSTA DO MONITOR DE NFe!"));
        return 0;
    });
    ASSERT_TRUE(janelas::Abre("frmnfcancela"));
    d.verify();
    b.e.monitor->Para();
    ASSERT_EQ(b.e.campo("nf_dados", "ok"), "S");
    const QString enviado = b.arquivoEvento(clk::Date().toString("MMyyyy"));
    for (int i = 0; i < 3 && !fs::FileExists(enviado); ++i) {
        b.e.relogio.Advance(100);
        b.e.monitor->Processa();
    }
    ASSERT_TRUE(fs::FileExists(enviado));
}

// What the start runs for the NF-e.
int registraNoInicio(Base& b)
{
    return nfe::cancelamento::RegistraCancelamentosArquivados(*b.e.inst.banco(), saida::CadastroProdutos::Atual(),
                                                              clk::Date());
}

// An invoice of 31/05 cancelled at 00:05 on 01/06, registered (135) or registered out of time
// (155) after the wait: the event is filed under June. On 02/07 the start records it (invoice
// cancelled, its copy in nf_cancelada dated the event's day, the stock back) once; the printing
// readers find it from the emission's month.
TEST(CancelamentoTardio, RecordedAtTheStartFromTheMonthItWasSentOnce)
{
    for (const char* cStat : {"135", "155"}) {
        SCOPED_TRACE(cStat);
        Base b;
        b.e.relogio.Set(QDateTime(QDate(2024, 5, 31), QTime(18, 0)));
        notaEmitidaEAutorizada(b, QDate(2024, 5, 31));
        b.e.relogio.Set(QDateTime(QDate(2024, 6, 1), QTime(0, 5)));
        cancelaSemEsperar(b, cStat);
        EXPECT_FALSE(fs::FileExists(b.arquivoEvento("052024")));

        b.e.relogio.Set(QDateTime(QDate(2024, 7, 2), QTime(9, 0)));
        EXPECT_EQ(danfe::ArquivoCancelamentoNfe(b.e.pastas.autorizados + "052024/", kChave),
                  fs::Resolve(b.arquivoEvento("062024")));
        EXPECT_EQ(registraNoInicio(b), 1);
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
        EXPECT_EQ(b.canceladas(), 1);
        EXPECT_EQ(b.e.campo("nf_cancelada", "dtc").left(10), "2024-06-01");
        EXPECT_EQ(b.e.campo("nf_cancelada", "motivo"), rotinas::TiraAcentos(kJustificativa));
        EXPECT_DOUBLE_EQ(b.estoque("A1"), 34);
        EXPECT_EQ(registraNoInicio(b), 0);
        EXPECT_EQ(b.canceladas(), 1);
        EXPECT_DOUBLE_EQ(b.estoque("A1"), 34);
    }
}

// The same invoice shown again in the cancellation window on 02/07, or the pending list opened:
// each records it as the start does.
TEST(CancelamentoTardio, RecordedByTheWindowAndByThePendingList)
{
    for (const char* onde : {"janela", "pendentes"}) {
        SCOPED_TRACE(onde);
        Base b;
        b.e.relogio.Set(QDateTime(QDate(2024, 5, 31), QTime(18, 0)));
        notaEmitidaEAutorizada(b, QDate(2024, 5, 31));
        b.e.relogio.Set(QDateTime(QDate(2024, 6, 1), QTime(0, 5)));
        cancelaSemEsperar(b, "135");
        b.e.relogio.Set(QDateTime(QDate(2024, 7, 2), QTime(9, 0)));
        DialogScript d;
        if (QString(onde) == "janela") {
            d.queueInput("2");  // shown cancelled: the already-cancelled question
            d.onModal<frmnfcancela>([&](frmnfcancela& w) {
                abreNota(w);
                EXPECT_TRUE(emissao::temLinha(w.List1, "CANCELAMENTO GRAVADO!"));
                return 0;
            });
            ASSERT_TRUE(janelas::Abre("frmnfcancela"));
        } else {
            frmnfpendente w;
            ASSERT_TRUE(w.Load());
        }
        d.verify();
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
        EXPECT_EQ(b.canceladas(), 1);
        EXPECT_DOUBLE_EQ(b.estoque("A1"), 34);
    }
}

// Only this key's registered cancellation is recorded at the start: a refusal filed under the
// name, another key's or another environment's event under it, or a file cut
// short leave the invoice authorised.
TEST(CancelamentoTardio, OnlyThisKeysRegisteredEventIsRecorded)
{
    const QByteArray outraChave = kChave.left(43).toLatin1() + (kChave.right(1) == "9" ? "8" : "9");
    auto evento = [](const QByteArray& chave, const char* cStat, const char* tpAmb = "2") {
        return standin::ProcEventoCancelamento("<evento><infEvento><tpAmb>" + QByteArray(tpAmb) + "</tpAmb><chNFe>" + chave
                                                   + "</chNFe></infEvento></evento>",
                                               cStat, "135240000099999");
    };
    const struct {
        const char* nome;
        QByteArray conteudo;
    } casos[] = {{"recusado", evento(kChave.toLatin1(), "573")},
                 {"de outra chave", evento(outraChave, "135")},
                 {"de producao numa empresa em homologacao", evento(kChave.toLatin1(), "135", "1")},
                 {"cortado", evento(kChave.toLatin1(), "135").left(200)},
                 {"vazio", ""}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Base b;
        notaEmitidaEAutorizada(b, QDate(2024, 5, 6));
        ASSERT_TRUE(text::WriteFileAtomic(b.arquivoEvento("052024"), c.conteudo));
        EXPECT_EQ(registraNoInicio(b), 0);
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), "S");
        EXPECT_EQ(b.canceladas(), 0);
    }
}

// The monitor files a cancellation under the month it was sent, up to twelve months after the
// emission: the readers find it there, and the start reads twelve months back for it.
TEST(CancelamentoTardio, TheTwelfthMonthIsReadBothWays)
{
    const QString nome = kChave + "_110111_01-ProcEventoNfe.xml";
    {
        SCOPED_TRACE("doze meses depois da emissao");
        Base b;
        notaEmitidaEAutorizada(b, QDate(2024, 5, 6));
        b.arquivaEvento("052025");
        b.e.relogio.Set(QDateTime(QDate(2025, 5, 20), QTime(9, 0)));
        EXPECT_EQ(nfe::ProcuraEventoArquivado(kChave, nome, QDate(2024, 5, 6)), fs::Resolve(b.arquivoEvento("052025")));
        EXPECT_EQ(registraNoInicio(b), 1);
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
    }
    {
        SCOPED_TRACE("lido doze meses para tras no inicio");
        Base b;
        notaEmitidaEAutorizada(b, QDate(2024, 5, 6));
        b.arquivaEvento("052024");
        b.e.relogio.Set(QDateTime(QDate(2025, 5, 31), QTime(9, 0)));
        EXPECT_EQ(registraNoInicio(b), 1);
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
        EXPECT_DOUBLE_EQ(b.estoque("A1"), 34);
    }
}

// The cancellation registered after the wait and filed, before any start or pending list: every
// road that asks the NF-e's owner (the letter, the GNRE guide, the voiding, the manifest's
// "Incluir") gets the cancelled NF-e's answer, the cancellation recorded first, once.
TEST(CancelamentoTardio, EveryQuestionRecordsTheFiledCancellationFirst)
{
    struct Caso {
        const char* via;
        std::function<QString(const db::DatabasePtr&)> recusa;
    };
    const Caso casos[] = {
        {"carta de correcao",
         [](const db::DatabasePtr& b) { return nfe::RecusaAcao(b, "1", "123", nfe::AcaoNota::CartaCorrecao); }},
        {"guia GNRE",
         [](const db::DatabasePtr& b) {
             return nfe::estado::PermiteChave(b, kChave, nfe::estado::Acao::IncluirGnre).recusa;
         }},
        {"inutilizacao",
         [](const db::DatabasePtr& b) { return nfe::inut::Recusa(b, nfe::inut::Acao::Registrar, "1", "123"); }},
        {"incluir no MDF-e",
         [](const db::DatabasePtr& b) { return mdfe::PermiteNfeNoManifesto(*b, kChave).Texto(); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.via);
        Base b;
        b.e.relogio.Set(QDateTime(QDate(2024, 5, 31), QTime(18, 0)));
        notaEmitidaEAutorizada(b, QDate(2024, 5, 31));
        b.e.relogio.Set(QDateTime(QDate(2024, 6, 1), QTime(0, 5)));
        cancelaSemEsperar(b, "135");
        b.e.relogio.Set(QDateTime(QDate(2024, 6, 1), QTime(0, 30)));
        const QString recusa = c.recusa(b.e.inst.banco());
        EXPECT_TRUE(recusa.contains("cancelada", Qt::CaseInsensitive)) << recusa.toStdString();
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
        EXPECT_EQ(b.canceladas(), 1);
        EXPECT_EQ(b.e.campo("nf_cancelada", "dtc").left(10), "2024-06-01");
        EXPECT_DOUBLE_EQ(b.estoque("A1"), 34);
        c.recusa(b.e.inst.banco());
        EXPECT_EQ(b.canceladas(), 1);
        EXPECT_DOUBLE_EQ(b.estoque("A1"), 34);
    }
}

// Invoice 123 of 31/05 as the invoice window completes it (its values, its items' operation and
// contributions, their units and products), authorised, its cancellation asked at 00:05 on
// 01/06 and registered after the wait; the company with its accountant. Nothing recorded yet.
void vendaCanceladaSemEsperar(Base& b)
{
    b.e.relogio.Set(QDateTime(QDate(2024, 5, 31), QTime(18, 0)));
    notaEmitidaEAutorizada(b, QDate(2024, 5, 31));
    auto banco = b.e.inst.banco();
    banco->Execute("update nf_dados set dts = dte, vrnf = 30, vrtlprod = 30, vpis = 0.5, vcofins = 2.28, "
                   "tipop = '0', finemis = 1, fp = '0001 - A VISTA', tipofrete = '9 - Sem frete', cdUF = '35', "
                   "CDCIDADE = '09007', CDpais = '1058', MSG1 = 'PEDIDO 55'");
    banco->Execute("update nf_corpo set dte = '2024-05-31', un = 'UN', cfop = '5102', origem = '0', st = '00', "
                   "vru = 6, vrt = 15, bcicms = 15, Icms = 18, vricms = 2.7, cstpis = '01', PPIS = 1.65, pis = 0.25, "
                   "cstcf = '01', PCOFINS = 7.6, cofins = 1.14");
    banco->Execute("update produtos set un = 'UN', ncm = '73181500', cdgtin = 'SEM GTIN'");
    banco->Execute("insert into cadunidade (un, dsun) values ('UN', 'UNIDADE'), ('CX', 'CAIXA')");
    banco->Execute("insert into cfops (cfop, natop) values ('5102', 'VENDA DE MERCADORIA')");
    banco->Execute("update empresa set nmemp = 'EMITENTE LTDA', RG = '110.042.490.114', uf = 'SP', CDcid = '50308', "
                   "inscmun = '98765', nmcont = 'JOSE CONTADOR', cpfcont = '123.456.789-09', crc = '1SP123456', "
                   "cnpjcont = '11.222.333/0001-81', cepcont = '01310-100', ruacont = 'AV PAULISTA', "
                   "nrcont = '1000', bairrocont = 'BELA VISTA', fonecont = '1133334444', "
                   "email = 'contador@exemplo.com.br', cdcidcont = '3550308'");
    b.e.relogio.Set(QDateTime(QDate(2024, 6, 1), QTime(0, 5)));
    cancelaSemEsperar(b, "135");
    b.e.relogio.Set(QDateTime(QDate(2024, 6, 1), QTime(0, 30)));
    ASSERT_EQ(b.e.campo("nf_dados", "ok"), "S");
}

// May's files written after the cancellation was registered and filed, before any start or
// pending list, each by the routine its window's button runs: the contributions file declares
// the NF-e cancelled (code 02) with only what identifies it, none of its values, items,
// recipient or contributions; the customer firm's export of the month's sales leaves it out.
// Each records the cancellation first, once.
TEST(CancelamentoTardio, TheMonthsFilesDeclareTheFiledCancellation)
{
    {
        SCOPED_TRACE("EFD-Contribuicoes");
        Base b;
        vendaCanceladaSemEsperar(b);
        efd::Parametros p;
        p.inicio = QDate(2024, 5, 1);
        p.fim = QDate(2024, 5, 31);
        p.finalidade = "0 - Original";
        p.atividade = "2 - Atividade de Comércio";
        p.natureza = "00 - P.Juridica Geral";
        p.tipoTributacao = "2 - Cumulativa";
        p.tipoCredito = "   - Outros";
        p.tipoContribuicao = "1 - Aliquota Basica";
        p.formaApuracao = "2 - Por Registro Individualizado";
        const QString arquivo = b.e.inst.dados() + "sped_052024.txt";
        const efd::Resultado r = efd::Gera(*b.e.inst.banco(), p, arquivo);
        ASSERT_TRUE(r.completo) << r.erro.toStdString();
        const QStringList linhas = text::ReadAllLines(arquivo).value_or(QStringList());
        const auto registros = [&](const QString& codigo) {
            return linhas.filter(QRegularExpression("^\\|" + codigo + "\\|"));
        };
        EXPECT_EQ(registros("C100"), QStringList("|C100|1|0||55|02|1|123|" + kChave + QString("|").repeated(21)));
        for (const char* codigo : {"C170", "C110", "0150", "0190", "0200", "A100"})
            EXPECT_EQ(registros(codigo), QStringList()) << codigo;
        EXPECT_EQ(registros("M200"), QStringList("|M200" + QString("|0,00").repeated(12) + "|"));
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
        EXPECT_EQ(b.canceladas(), 1);
        EXPECT_DOUBLE_EQ(b.estoque("A1"), 34);
    }
    {
        SCOPED_TRACE("vendas do mes para a firma cliente");
        Base b;
        vendaCanceladaSemEsperar(b);
        auto banco = b.e.inst.banco();
        const auto emitente = lumo::LeEmitente(*banco);
        ASSERT_TRUE(emitente.has_value());
        const QString arquivo = b.e.inst.dados() + lumo::NomeArquivo("052024");
        const lumo::Resultado r = lumo::Gera(*banco, *emitente, "052024", arquivo);
        ASSERT_TRUE(r.completo) << r.erro.toStdString();
        EXPECT_EQ(r.notas, 0);
        EXPECT_EQ(text::ReadAllLines(arquivo).value_or(QStringList()), QStringList(lumo::kCabecalho));
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
        EXPECT_EQ(b.canceladas(), 1);
        EXPECT_DOUBLE_EQ(b.estoque("A1"), 34);
    }
}

}  // namespace
}  // namespace cancela
