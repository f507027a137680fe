#include "transport/estado_cte.h"

#include "invoice/controle_dados.h"
#include "nfe/estado_nfe.h"
#include "nfe/monitor_pastas.h"
#include "nfe/registro_emissao.h"
#include "nfe/regras_transporte.h"
#include "platform/schema.h"
#include "platform/xml.h"
#include "transport/mdfe_xml.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/cte_eventos.h"
#include "transport/cte_resposta.h"
#include "transport/cte_xml.h"
#include "transport/manifesto.h"
#include "transport/mdfe_eventos.h"

#include <QFileInfo>

namespace cte {

namespace {

const QString kCancelamento = QStringLiteral("110111");

// The CT-e's record of their requests, created in an older file first.
db::Database& Registro(db::Database& banco)
{
    transporte::GaranteTabelaEntregas(banco, QStringLiteral("bdCTE.mdb"));
    return banco;
}

QString RotuloCte(const QString& coluna)
{
    static const QHash<QString, QString> rotulos = {
        {"vrcte", "valor"},             {"vrout", "outras despesas"},     {"bcicms", "base do ICMS"},
        {"icms", "alíquota do ICMS"},   {"vricms", "ICMS"},               {"cst", "CST"},
        {"cfop", "CFOP"},               {"natop", "natureza da operação"}, {"dte", "data de emissão"},
        {"finems", "finalidade"},       {"fpagto", "forma de pagamento"}, {"nmcidini", "município de início"},
        {"nmcidfim", "município de término"}, {"cpfrem", "CPF/CNPJ do remetente"}, {"nmrem", "remetente"},
        {"cpfdest", "CPF/CNPJ do destinatário"}, {"nmdest", "destinatário"}, {"cpftoma", "CPF/CNPJ do tomador"},
        {"nmtoma", "tomador"},          {"nmreceb", "recebedor"},         {"cpfmot", "CPF do motorista"},
        {"nmmot", "motorista"},         {"nmseg", "seguradora"},          {"noap", "apólice"},
        {"noav", "averbação"},          {"vrav", "valor averbado"},       {"ciot", "CIOT"},
        {"rntrc_emit", "RNTRC"},        {"obscte", "observação"},         {"lota", "lotação"},
    };
    return rotulos.value(coluna.toLower(), coluna.toLower());
}

QString LinhaCte(const QString& tabela, const QVariantMap& l)
{
    auto v = [&l](const char* c) { return l.value(QString::fromLatin1(c)).toString().trimmed(); };
    auto valor = [&l](const char* c) { return copia::Mostra(l.value(QString::fromLatin1(c))); };
    const QString t = tabela.toLower();
    if (t == QLatin1String("ctefrete"))
        return QStringLiteral("o componente do frete %1 (%2)").arg(v("dspro"), valor("valor"));
    if (t == QLatin1String("ctecarga"))
        return QStringLiteral("a carga %1 (%2)").arg(v("dspro"), valor("vrcarga"));
    if (t == QLatin1String("ctenfs")) {
        const QString chave = v("Chave");
        return chave.size() == 44 ? QStringLiteral("a NF-e %1").arg(chave.mid(25, 9).toLongLong())
                                  : QStringLiteral("o documento %1").arg(chave);
    }
    if (t == QLatin1String("cteveiculos"))
        return QStringLiteral("o veículo %1").arg(v("placa"));
    if (t == QLatin1String("ctevct"))
        return QStringLiteral("o vencimento %1 (%2)").arg(v("dtv"), valor("valor"));
    if (t == QLatin1String("ctecompl"))
        return QStringLiteral("o CT-e referenciado %1").arg(v("Chave"));
    if (t == QLatin1String("ctecoleta"))
        return QStringLiteral("a ordem de coleta %1").arg(v("nocol"));
    return tabela;
}

// The CT-e's rows a request is written from, as its owner keeps and puts them back.
const transporte::DocumentoCopiado& ConhecimentoCopiado()
{
    static const transporte::DocumentoCopiado doc = [] {
        transporte::DocumentoCopiado d;
        d.nome = QStringLiteral("CT-e");
        d.sujeito = QStringLiteral("O CT-e");
        d.ao = QStringLiteral("ao CT-e");
        d.do_ = QStringLiteral("do CT-e");
        for (const char* t : {"cte", "CteFrete", "CteCarga", "CteNfs", "CteVeiculos", "CteVct", "CteCompl", "ctecoleta"})
            d.tabelas.append({QString::fromLatin1(t), QStringLiteral("serie"), QStringLiteral("ctenr")});
        d.colunasDoEstado = {"ok", "Chave", "dtc", "hrc", "motc", "NmUsuC"};
        d.rotulo = RotuloCte;
        d.linha = LinhaCte;
        return d;
    }();
    return doc;
}

// The company is the one of the invoices' database: the CT-e's own keeps no issuer.
QString CnpjEmpresa() { return transporte::CnpjDaEmpresa(*saida::BancoDados()); }

struct CteAutorizado {
    QString serie, numero, chave;
    QDate dte;
};

// This authorised CT-e's cancellation e, read from caminho (an archive, an answer), recorded on the
// event's own moment (transporte::MomentoDoEvento) with its justification; one that states no
// moment is not recorded, the clerk told.
Gravacao RegistraCancelamentoDatado(db::Database& banco, const CteAutorizado& c, const EventoLido& e,
                                    const QString& caminho)
{
    const auto quando =
        transporte::MomentoOuAviso(banco, QStringLiteral("CT-e"), e, c.serie, c.numero, c.chave, kCancelamento,
                                   CnpjEmpresa(), caminho);
    if (!quando)
        return Gravacao::NaoGravada;
    return RegistraCancelamento(banco, c.serie, c.numero, c.chave, e, *quando, e.justificativa, QString());
}

// This authorised CT-e's cancellation, read from the archive found, recorded.
Gravacao GravaCancelamentoCteArquivado(db::Database& banco, const CteAutorizado& c, const std::optional<QString>& arquivo)
{
    const auto evento = arquivo ? transporte::LeEventoArquivo(*arquivo) : std::nullopt;
    if (!evento)
        return Gravacao::NaoGravada;
    return RegistraCancelamentoDatado(banco, c, *evento, *arquivo);
}

// This authorised CT-e's filed cancellation (looked for from its emission on) recorded.
Gravacao RegistraCancelamentoCteArquivado(db::Database& banco, const CteAutorizado& c)
{
    if (!mdfe::ChaveEvento(c.chave))
        return Gravacao::NaoGravada;
    return GravaCancelamentoCteArquivado(
        banco, c, mdfe::ProcuraEventoArquivado(c.chave, QFileInfo(EventoCancelamento(c.dte, c.chave)).fileName(), c.dte));
}

}  // namespace

namespace {

// The answer of the state alone.
Permissao PermiteNoEstado(Estado estado, Acao acao)
{
    const Permissao sim;
    auto nao = [](const QString& m, const char* regra) { return Permissao::Recusa(m, QString::fromLatin1(regra)); };
    static constexpr transporte::Fase kFase[] = {transporte::Fase::Digitacao, transporte::Fase::Aguardando,
                                                 transporte::Fase::Autorizado, transporte::Fase::Cancelado};
    switch (acao) {
    case Acao::Alterar:
    case Acao::Transmitir:
    case Acao::IncluirNfe:
    case Acao::Reenviar:
    case Acao::Imprimir:
        return transporte::PermiteNaFase(QStringLiteral("CT-e"), kFase[static_cast<int>(estado)], acao);
    case Acao::Cancelar:
    case Acao::Corrigir: {
        const bool carta = acao == Acao::Corrigir;
        switch (estado) {
        case Estado::Autorizado:
            return sim;
        case Estado::Digitacao:
        case Estado::Aguardando:
            return nao(carta ? QStringLiteral("CT-e não autorizado pela SEFAZ! A carta de correção é só do CT-e autorizado.")
                             : QStringLiteral("CT-e não autorizado pela SEFAZ! Não pode ser cancelado."),
                       "217");
        case Estado::Cancelado:
            return nao(carta ? QStringLiteral("CT-e Cancelado! Não aceita carta de correção.")
                             : QStringLiteral("CT-e já cancelado! O cancelamento não pode ser pedido de novo."),
                       "218");
        }
        break;
    }
    case Acao::Encerrar:
        return nao(QStringLiteral("O CT-e não tem encerramento: encerra-se o MDF-e que o transporta."), "");
    }
    return sim;
}

}  // namespace

Permissao Permite(Estado estado, Acao acao, const QString& eventoFora)
{
    if (const Permissao p = PermiteNoEstado(estado, acao); !p.permitida || eventoFora.isEmpty())
        return p;
    return transporte::PermiteComEventoFora(QStringLiteral("CT-e"), acao, eventoFora);
}

std::optional<Estado> EstadoDoConhecimento(db::Database& banco, const QString& serie, const QString& numero)
{
    if (serie.trimmed().isEmpty() || numero.trimmed().isEmpty())
        return std::nullopt;
    // What the monitor filed while a window stood open is recorded first.
    RegistraAutorizadosArquivados(banco, serie, numero);
    auto rs = banco.OpenRecordset(QStringLiteral("select ok, dte, Chave from cte where serie = ? and ctenr = ?"),
                                  {serie, numero});
    if (rs.Eof())
        return std::nullopt;
    const CteAutorizado c{serie, numero, rs["Chave"].toString().trimmed(),
                          QDate::fromString(rs["dte"].toString().left(10), Qt::ISODate)};
    rs.Close();
    // An event's answer left after its wait was given up is read before the state is told; a
    // cancellation's registration left when no request of it waits is recorded before a new
    // request of the name would read it as its own.
    RegistraEventosRespondidos(banco, c.chave);
    LeRespostasNaEntrega(banco, c.chave, transporte::kPedidoCancelamento, 0, true);
    QString ok = banco.Scalar(QStringLiteral("select ok from cte where serie = ? and ctenr = ?"), {serie, numero})
                     .toString()
                     .trimmed()
                     .toUpper();
    if (ok == QLatin1String("A") && !Var.PastaAutorizados.isEmpty() &&
        RegistraCancelamentoCteArquivado(banco, c) != Gravacao::NaoGravada)
        ok = QStringLiteral("C");
    // The authority answers a request at once (layout 4.00): its refusal, left unread after the wait
    // was given up, ends the wait.
    // A refusal of a request whose wait had already ended is recorded too, before a new sending
    // under the key removes it.
    const QString resposta =
        Var.PastaRetorno.isEmpty() ? QString() : fs::Join(Var.PastaRetorno, ArquivoRespostaCte(c.chave));
    const auto pendente = PedidoPendente(banco, c.chave);
    if (!pendente && ok != QLatin1String("A") && ok != QLatin1String("C"))
        transporte::RegistraRecusaTardia(Registro(banco), c.chave, QStringLiteral("chCTe"), resposta, CnpjEmpresa());
    const bool entregue =
        transporte::RegistraRecusaDoPedido(Registro(banco), pendente, QStringLiteral("chCTe"), resposta, CnpjEmpresa());
    return EstadoGravado(ok, entregue);
}

Estado EstadoGravado(const QString& ok, bool entregue)
{
    const QString o = ok.trimmed().toUpper();
    if (o == QLatin1String("C"))
        return Estado::Cancelado;
    if (o == QLatin1String("A"))
        return Estado::Autorizado;
    return entregue ? Estado::Aguardando : Estado::Digitacao;
}

std::optional<transporte::Entrega> PedidoPendente(db::Database& banco, const QString& chave)
{
    return transporte::EntregaPendente(Registro(banco), chave, transporte::kPedidoDocumento);
}

void RegistraRespostaSemDesfecho(db::Database& banco, const QString& chave, const QString& evento,
                                 const QString& status)
{
    const QString s = status.trimmed();
    // An accepting answer ends the wait where its protocol or event is recorded.
    if (transporte::StatusRegistrado(s) || nfe::StatusAutorizada(s) || mdfe::EventoRegistrado(s))
        return;
    transporte::EncerraEntregas(Registro(banco), chave, evento, s.isEmpty() ? QStringLiteral("erro") : s);
}

void RegistraRespostaCarta(db::Database& banco, const QString& chave, const QString& status)
{
    transporte::EncerraEntregas(Registro(banco), chave, transporte::kPedidoCarta,
                                status.trimmed().isEmpty() ? QStringLiteral("erro") : status.trimmed());
}

void RegistraRespostaEvento(db::Database& banco, const QString& chave, const QString& evento, const QByteArray& resposta)
{
    const auto pedido = transporte::EntregaPendente(Registro(banco), chave.trimmed(), evento);
    const auto e = transporte::LeEvento(resposta);
    if (!pedido || !e)
        return;
    // A letter's answer ends its wait whatever its status, as a later letter then takes the next
    // sequence.
    if (evento == transporte::kPedidoCarta) {
        if (transporte::RespondeAoPedido(*e, *pedido) && transporte::RespostaDaEmpresa(*e, CnpjEmpresa()))
            RegistraRespostaCarta(banco, chave, e->status);
        return;
    }
    switch (transporte::FimPelaResposta(*e, *pedido, CnpjEmpresa())) {
    case transporte::FimDoEvento::Registrado:
        break;
    case transporte::FimDoEvento::Recusado:
        transporte::EncerraEntregas(banco, chave.trimmed(), evento, e->status);
        break;
    case transporte::FimDoEvento::Nenhum:
        break;
    }
}

namespace {

// The events of the CT-e still out, after a letter the monitor filed registered meanwhile is
// recorded as answered.
QString EventoForaCte(db::Database& banco, const QString& chave, const QDate& dte)
{
    if (const auto carta = transporte::EntregaPendente(Registro(banco), chave, transporte::kPedidoCarta);
        carta && !Var.PastaAutorizados.isEmpty() &&
        mdfe::ProcuraEventoArquivado(chave, QFileInfo(EventoCartaCorrecao(dte, chave, carta->seq)).fileName(), dte))
        transporte::EncerraEntregas(banco, chave, transporte::kPedidoCarta, QStringLiteral("135"));
    return transporte::EventoPendente(banco, chave);
}

}  // namespace

namespace {

std::optional<CteAutorizado> CteDaChave(db::Database& banco, const QString& chave)
{
    if (!mdfe::ChaveEvento(chave.trimmed()))
        return std::nullopt;
    schema::EnsureShippedIndex(banco, QStringLiteral("cte_chave"));
    auto rs = banco.OpenRecordset(QStringLiteral("select serie, ctenr, dte, Chave from cte where trim(Chave) = ? "
                                                 "order by rowid limit 1"),
                                  {chave.trimmed()});
    if (rs.Eof())
        return std::nullopt;
    return CteAutorizado{rs["serie"].toString(), rs["ctenr"].toString(), rs["Chave"].toString().trimmed(),
                         QDate::fromString(rs["dte"].toString().left(10), Qt::ISODate)};
}

// The file under which the monitor holds an event request while it may still send it, and the
// answer it leaves in the return folder.
QString NomePedidoEventoCte(const transporte::Entrega& p)
{
    return p.evento == transporte::kPedidoCarta ? ArquivoPedidoCarta(p.chave, p.seq)
                                                : mdfe::ArquivoPedidoCancelamento(p.chave);
}
QString NomeRespostaEventoCte(const transporte::Entrega& p)
{
    return p.evento == transporte::kPedidoCarta ? ArquivoRespostaCarta(p.chave, p.seq)
                                                : mdfe::ArquivoRespostaEvento(p.chave);
}

// The paths of an event request's answers in the return folder.
QStringList RespostasDoEventoCte(const transporte::Entrega& p)
{
    if (Var.PastaRetorno.isEmpty() || !mdfe::ChaveEvento(p.chave.trimmed()))
        return {};
    const QString erro = p.evento == transporte::kPedidoCarta ? ArquivoErroCarta(p.chave.trimmed(), p.seq)
                                                              : mdfe::ArquivoErroEvento(p.chave.trimmed());
    return {fs::Join(Var.PastaRetorno, NomeRespostaEventoCte(p)), fs::Join(Var.PastaRetorno, erro)};
}

// The file a request of the CT-e is written to in the monitor's send folder ("" none): the
// document's under its key, an event's under its name.
QString PedidoNaPastaCte(const transporte::Entrega& registro)
{
    if (Var.PastaEnvio.isEmpty() || !mdfe::ChaveEvento(registro.chave.trimmed()))
        return {};
    return fs::Join(Var.PastaEnvio, registro.evento.isEmpty() ? ArquivoPedidoCte(registro.chave.trimmed())
                                                              : NomePedidoEventoCte(registro));
}

// The paths of the document request's answers in the return folder: the answer first, then the
// monitor's reports of a request it refused before sending and of a failed sending.
QStringList RespostasDoDocumentoCte(const QString& chave)
{
    const QString k = chave.trimmed();
    if (Var.PastaRetorno.isEmpty() || !mdfe::ChaveEvento(k))
        return {};
    return {fs::Join(Var.PastaRetorno, ArquivoRespostaCte(k)), fs::Join(Var.PastaRetorno, ArquivoErroPedidoCte(k)),
            fs::Join(Var.PastaRetorno, ArquivoErroRespostaCte(k))};
}

// The monitor's folders under a request's name, read at its hand-over, under its lock. Nothing
// goes under the lock: what an earlier request left was charged to it and removed before
// (PoeDeLadoNaEntregaCte); what lies under the name now is read by this request's wait.
nfe::estado::NaEntrega PastasNaEntregaCte(const transporte::Entrega& registro)
{
    const QString pedido = PedidoNaPastaCte(registro);
    return pedido.isEmpty() ? nfe::estado::NaEntrega{} : nfe::estado::PastasNaEntrega(pedido, {});
}

// Before a request's hand-over, outside its transaction: what an earlier request of the name left,
// charged to it and then removed.
nfe::estado::PostasDeLado PoeDeLadoNaEntregaCte(const db::DatabasePtr& banco, const transporte::Entrega& registro)
{
    const QString pedido = PedidoNaPastaCte(registro);
    if (pedido.isEmpty())
        return {};
    if (registro.evento.isEmpty())
        return transporte::PoeDeLadoDocumentoNaEntrega(banco, registro, pedido, RespostasDoDocumentoCte(registro.chave),
                                                       QStringLiteral("chCTe"), CnpjEmpresa());
    return transporte::PoeDeLadoNaEntrega(banco, registro, pedido, RespostasDoEventoCte(registro));
}

// The CT-e's registered event recorded as its window records it: the cancellation on the event's
// moment with its justification (RegistraCancelamentoDatado; read from caminho, the event answers'
// file unless given); a letter's wait ended as registered.
Gravacao RegistraEventoRegistradoCte(db::Database& banco, const CteAutorizado& c, const EventoLido& e,
                                     const QString& caminho = {})
{
    if (e.tpEvento == transporte::kPedidoCancelamento)
        return RegistraCancelamentoDatado(banco, c, e, caminho.isEmpty() ? mdfe::ArquivoRespostaEvento(c.chave) : caminho);
    if (e.tpEvento == transporte::kPedidoCarta && transporte::EntregaPendente(banco, c.chave, transporte::kPedidoCarta)) {
        RegistraRespostaCarta(banco, c.chave, e.status);
        return Gravacao::Gravada;
    }
    return Gravacao::NaoGravada;
}

int RegistraRespostasDosEventosCte(db::Database& banco, const QList<transporte::Entrega>& pedidos)
{
    if (pedidos.isEmpty())
        return 0;
    // What an earlier request of the name was owed is put aside before any answer is read.
    // A letter whose earlier request's registration stays for the status query to tell its text
    // is not answered by it.
    QList<transporte::Entrega> lidos;
    // Inside another transaction nothing is put aside, and a request still owed earlier answers
    // reads none as its own.
    for (const transporte::Entrega& p : pedidos) {
        CartaAnterior carta = CartaAnterior::Nenhuma;
        if (p.anteriores > 0)
            DescartaRespostaAnterior(banco, p.chave, p.evento, &carta);
        if (carta != CartaAnterior::Fica && (!banco.InTransaction() || p.anteriores <= 0))
            lidos << p;
    }
    std::optional<CteAutorizado> c;
    return transporte::RegistraRespostasDosEventos(
        banco, lidos, CnpjEmpresa(),
        [&](const transporte::Entrega& p) {
            c = CteDaChave(banco, p.chave);
            if (!c)
                return false;
            if (!Var.PastaAutorizados.isEmpty()) {
                if (p.evento == transporte::kPedidoCancelamento)
                    RegistraCancelamentoCteArquivado(banco, *c);
                else
                    EventoForaCte(banco, p.chave, c->dte);
            }
            return true;
        },
        NomeRespostaEventoCte,
        [&](const transporte::Entrega&, const EventoLido& e) { RegistraEventoRegistradoCte(banco, *c, e); });
}

}  // namespace

namespace {

// Letter seq of the CT-e kept with the text the authority registered, read from the monitor's
// archive of it (an answer does not carry the text): whether the archive was there to say it.
bool GravaCartaArquivada(db::Database& banco, const CteAutorizado& c, int seq)
{
    const auto arquivo =
        Var.PastaAutorizados.isEmpty()
            ? std::nullopt
            : mdfe::ProcuraEventoArquivado(c.chave, QFileInfo(EventoCartaCorrecao(c.dte, c.chave, seq)).fileName(),
                                           c.dte);
    const auto itens = arquivo ? ItensRegistrados(*arquivo, c.chave, seq) : std::nullopt;
    if (!itens)
        return false;
    GravaItensRegistrados(banco, c.serie, c.numero, seq, *itens);
    return true;
}

// The registration of the pending letter's sequence lying first under its names, while an earlier
// request of it is owed its answer: whichever request earned it, the letter recorded with the text
// of the monitor's archive (the authority's), and every request of the sequence ended.
CartaAnterior LeCartaAnterior(db::Database& banco, const transporte::Entrega& e)
{
    if (e.evento != transporte::kPedidoCarta || e.anteriores <= 0)
        return CartaAnterior::Nenhuma;
    // Inside another transaction nothing is recorded nor removed: that one may still roll back.
    if (banco.InTransaction())
        return CartaAnterior::Fica;
    const QString primeira = nfe::estado::PrimeiraResposta(RespostasDoEventoCte(e));
    if (primeira.isEmpty() || QFileInfo(primeira).fileName() != NomeRespostaEventoCte(e))
        return CartaAnterior::Nenhuma;
    const auto lido = transporte::LeEventoArquivo(primeira);
    if (!lido || !transporte::RespondeAoPedido(*lido, e) ||
        !transporte::EventoDaEmpresa(*lido, e.chave, transporte::kPedidoCarta, CnpjEmpresa()))
        return CartaAnterior::Nenhuma;
    const auto c = CteDaChave(banco, e.chave);
    if (!c)
        return CartaAnterior::Nenhuma;
    // The registration is the authority's fact whichever request earned it: its text recorded, it
    // ends every request of the sequence, charged to none, and that is committed before the file
    // goes.
    if (!GravaCartaArquivada(banco, *c, e.seq) ||
        nfe::estado::RetiraRespostaLida(banco, primeira, [&e, &lido](db::Database& b) {
            transporte::EncerraEntregas(b, e.chave, transporte::kPedidoCarta, lido->status);
            return true;
        }) != nfe::estado::Retirada::Retirada)
        return CartaAnterior::Fica;
    return CartaAnterior::Gravada;
}

}  // namespace

nfe::estado::LidasNaEntrega LeRespostasNaEntrega(db::Database& banco, const QString& chave, const QString& evento,
                                                 int seq, bool grava)
{
    const transporte::Entrega nome =
        transporte::EntregaDe(chave.trimmed(), evento, evento == transporte::kPedidoCarta ? seq : 0);
    const QStringList respostas = RespostasDoEventoCte(nome);
    // A registration recorded inside another transaction, its file removed, would be lost with a
    // roll-back: it is read outside, where its record commits before the file goes.
    if (evento.isEmpty() || (grava && banco.InTransaction()) || nfe::estado::PrimeiraResposta(respostas).isEmpty())
        return {};
    // While a request of the name waits, its wait and its owner read what lies there.
    if (grava) {
        const auto fora = transporte::EntregaPendente(Registro(banco), nome.chave, evento);
        if (fora && (evento != transporte::kPedidoCarta || fora->seq == seq))
            return {};
    }
    std::optional<std::optional<CteAutorizado>> c;
    std::function<nfe::estado::Lida(const EventoLido&)> registra;
    if (grava)
        registra = [&](const EventoLido& e) {
            using nfe::estado::Lida;
            if (!c)
                c = CteDaChave(banco, nome.chave);
            // Only the company's registration of the very event the name is of is recorded here.
            if (!transporte::EventoDaEmpresa(e, nome.chave, evento, CnpjEmpresa()) ||
                (evento == transporte::kPedidoCarta && !transporte::RespondeAoPedido(e, nome)) || !*c)
                return Lida::Fica;
            // A letter's text is the earlier request's: without the archive, the status query tells it.
            if (evento == transporte::kPedidoCarta)
                return GravaCartaArquivada(banco, **c, seq) ? Lida::Gravada : Lida::Fica;
            transporte::EventoLido cancelamento = e;
            cancelamento.tpEvento = transporte::kPedidoCancelamento;
            return RegistraEventoRegistradoCte(banco, **c, cancelamento) != Gravacao::NaoGravada ? Lida::Gravada
                                                                                                 : Lida::Fica;
        };
    return transporte::LeRespostasNaEntrega(respostas, nome.chave, registra);
}

bool DescartaRespostaAnterior(db::Database& banco, const QString& chave, const QString& evento, CartaAnterior* carta)
{
    bool foi = false;
    while (const auto e = transporte::EntregaPendente(Registro(banco), chave, evento)) {
        if (const CartaAnterior lida = LeCartaAnterior(banco, *e); lida != CartaAnterior::Nenhuma) {
            if (carta && (lida == CartaAnterior::Fica || *carta == CartaAnterior::Nenhuma))
                *carta = lida;
            if (lida == CartaAnterior::Fica)
                break;
            foi = true;
            continue;
        }
        const QString pedido = Var.PastaEnvio.isEmpty() ? QString() : fs::Join(Var.PastaEnvio, NomePedidoEventoCte(*e));
        if (!transporte::DescartaRespostaAnterior(banco, *e, RespostasDoEventoCte(*e), pedido))
            break;
        foi = true;
    }
    return foi;
}

bool DescartaRelatorioAnterior(db::Database& banco, const QString& chave, const QString& relatorio)
{
    const transporte::Entrega nome = transporte::EntregaDe(chave.trimmed(), transporte::kPedidoDocumento);
    return transporte::PoeDeLadoRelatorioDoDocumento(Registro(banco), nome.chave, relatorio, PedidoNaPastaCte(nome));
}

transporte::DonoDaResposta DonoDaRespostaDoEnvio(db::Database& banco, const QString& chave, const QString& resposta,
                                                 const QString& digestoPedido)
{
    const transporte::Entrega nome = transporte::EntregaDe(chave.trimmed(), transporte::kPedidoDocumento);
    return transporte::PoeDeLadoRespostaDoDocumento(Registro(banco), nome.chave, resposta, QStringLiteral("chCTe"),
                                                    CnpjEmpresa(), PedidoNaPastaCte(nome), digestoPedido);
}

int RegistraEventosRespondidos(db::Database& banco)
{
    return RegistraRespostasDosEventosCte(banco, transporte::EventosPendentes(Registro(banco)));
}

int RegistraEventosRespondidos(db::Database& banco, const QString& chave)
{
    return RegistraRespostasDosEventosCte(banco, transporte::EventosPendentes(Registro(banco), chave));
}

bool RegistraConsultaSituacao(db::Database& banco, const QString& chave, const QString& arquivo)
{
    const QString k = chave.trimmed();
    const QString cnpj = CnpjEmpresa();
    bool gravado = transporte::RegistraConsultaDoDocumento(
        Registro(banco), QStringLiteral("cte"), QStringLiteral("ctenr"), QStringLiteral("chCTe"), k, cnpj, arquivo,
        ArquivoPedidoCte(k),
        [&](const QString& serie, const QString& numero) { return RegistraAutorizacao(banco, serie, numero, k, arquivo); });
    const auto c = CteDaChave(banco, k);
    if (!c || !transporte::ChaveDaEmpresa(k, cnpj))
        return gravado;
    // The events the authority lists are its own word: each registered one is recorded.
    const QList<EventoLido> listados = transporte::EventosDaConsulta(arquivo);
    // A letter the authority lists is kept with the text it registered: a later request of the
    // number may have carried another.
    for (const EventoLido& e : listados)
        if (transporte::EventoDaEmpresa(e, k, transporte::kPedidoCarta, cnpj))
            if (const auto itens = ItensRegistrados(arquivo, k, e.seq))
                GravaItensRegistrados(banco, c->serie, c->numero, e.seq, *itens);
    for (const transporte::Entrega& p : transporte::EventosPendentes(banco, k))
        for (const EventoLido& e : listados)
            if (transporte::RespondeAoPedido(e, p) && transporte::EventoDaEmpresa(e, k, p.evento, cnpj) &&
                RegistraEventoRegistradoCte(banco, *c, e, arquivo) == Gravacao::Gravada)
                gravado = true;
    for (const EventoLido& e : listados)
        if (transporte::EventoDaEmpresa(e, k, transporte::kPedidoCancelamento, cnpj) &&
            RegistraEventoRegistradoCte(banco, *c, e, arquivo) == Gravacao::Gravada)
            gravado = true;
    return transporte::EncerraEventosNaoListados(banco, k, arquivo, QStringLiteral("chCTe"), listados, cnpj,
                                                 NomePedidoEventoCte) ||
           gravado;
}

namespace {

// The company's CT-e stored under that key: series and number.
std::optional<QPair<QString, QString>> PorChaveCteEstado(db::Database& banco, const QString& chave)
{
    if (!mdfe::ChaveEvento(chave.trimmed()))
        return std::nullopt;
    schema::EnsureShippedIndex(banco, QStringLiteral("cte_chave"));
    auto rs = banco.OpenRecordset(QStringLiteral("select serie, ctenr from cte where trim(Chave) = ? limit 1"),
                                  {chave.trimmed()});
    if (rs.Eof())
        return std::nullopt;
    return QPair<QString, QString>{rs["serie"].toString().trimmed(), rs["ctenr"].toString().trimmed()};
}

// The company's own CT-e a key names by its own fields (the company's CNPJ, model 57, its series
// and number), whatever key it is stored under now, however long ago it was written: the
// authority knows a number under one key alone.
std::optional<QPair<QString, QString>> PorNumeroDaChaveCte(db::Database& banco, const QString& chave)
{
    const QString k = chave.trimmed();
    if (!mdfe::ChaveEvento(k) || !transporte::ChaveDaEmpresa(k, CnpjEmpresa()))
        return std::nullopt;
    const mdfe::PartesChave partes = mdfe::PartesDaChave(k);
    if (!partes.cte)
        return std::nullopt;
    auto rs = banco.OpenRecordset(QStringLiteral("select serie, ctenr from cte where serie = ? and ctenr = ? limit 1"),
                                  {partes.serie, partes.numero});
    if (rs.Eof())
        return std::nullopt;
    return QPair<QString, QString>{rs["serie"].toString().trimmed(), rs["ctenr"].toString().trimmed()};
}

}  // namespace

QString ChaveAutorizadaEmOutra(db::Database& banco, const QString& chave)
{
    if (PorChaveCteEstado(banco, chave))
        return {};
    const auto c = PorNumeroDaChaveCte(banco, chave);
    if (!c || EstadoDoConhecimento(banco, c->first, c->second) != Estado::Autorizado)
        return {};
    const QString autorizada =
        banco.Scalar(QStringLiteral("select trim(coalesce(Chave, '')) from cte where serie = ? and ctenr = ?"),
                     {c->first, c->second})
            .toString();
    return autorizada == chave.trimmed() ? QString() : autorizada;
}

QString RecusaComplementoSobOutraChave(const QString& chave, const QString& autorizada)
{
    return QStringLiteral("Erro! A chave %1 em \"Chave de Acesso\" do CTe Complemento não foi autorizada pela SEFAZ. "
                          "O CT-e foi autorizado com a chave %2: informe esta chave.")
        .arg(chave.trimmed(), autorizada);
}

namespace {

// Why the CT-e may not be cancelled while that manifest of the company holds it.
QString MotivoPortadorCteEstado(const mdfe::Portador& m)
{
    const QString nome = m.serie + u'/' + m.numero;
    switch (m.estado) {
    case mdfe::Estado::Autorizado:
        return QStringLiteral("O CT-e é transportado pelo MDF-e %1, autorizado e não encerrado: cancele o manifesto "
                              "antes de cancelar o CT-e (encerrado, ele continua a levá-lo).")
            .arg(nome);
    case mdfe::Estado::Encerrado:
        return QStringLiteral("O CT-e é transportado pelo MDF-e %1, autorizado e encerrado: a SEFAZ não cancela um "
                              "CT-e levado por um MDF-e que não foi cancelado, e um MDF-e encerrado não pode mais "
                              "ser cancelado.")
            .arg(nome);
    case mdfe::Estado::Aguardando:
        return QStringLiteral("O CT-e está no MDF-e %1, que aguarda o retorno da SEFAZ: consulte a situação do "
                              "manifesto antes de cancelar o CT-e (autorizado, ele o leva até ser cancelado).")
            .arg(nome);
    case mdfe::Estado::Digitacao:
    case mdfe::Estado::Cancelado:
        break;
    }
    return {};
}

// The answer for a CT-e in that state whose key is chave, with the manifest that holds it (as
// its owner found it) for a cancellation.
Permissao PermiteComPortadorCte(Estado estado, Acao acao, const std::optional<mdfe::Portador>& portador,
                                 const QString& eventoFora)
{
    const Permissao p = Permite(estado, acao, eventoFora);
    if (!p.permitida || acao != Acao::Cancelar || !portador)
        return p;
    return Permissao::Recusa(MotivoPortadorCteEstado(*portador), QString());
}

}  // namespace

Permissao PermiteConhecimento(db::Database& banco, const QString& serie, const QString& numero, Acao acao)
{
    const Estado estado = EstadoDoConhecimento(banco, serie, numero).value_or(Estado::Digitacao);
    const QString chave =
        banco.Scalar(QStringLiteral("select Chave from cte where serie = ? and ctenr = ?"), {serie, numero}).toString().trimmed();
    const QDate dte = QDate::fromString(
        banco.Scalar(QStringLiteral("select dte from cte where serie = ? and ctenr = ?"), {serie, numero}).toString().left(10),
        Qt::ISODate);
    const QString fora = EventoForaCte(banco, chave, dte);
    if (acao != Acao::Cancelar || !Permite(estado, acao, fora).permitida)
        return Permite(estado, acao, fora);
    // The manifests' owner reads them after what the monitor filed for them meanwhile (an
    // authorisation, a cancellation, a closing) is recorded.
    const auto portador = mdfe::ChaveEvento(chave) ? mdfe::ManifestoQueSegura(*saida::BancoDados(), {chave})
                                                   : std::nullopt;
    return PermiteComPortadorCte(estado, acao, portador, fora);
}

Permissao EntregaSePermitida(const QString& serie, const QString& numero, Acao acao,
                             const transporte::Entrega& registro, const std::function<bool()>& entrega)
{
    auto banco = BancoCte();
    // What the monitor filed is recorded first; then the question is asked again under the write
    // locks of the CT-e's database and of the manifests' (attached, so that one transaction holds
    // both), and the request leaves before another workstation can record the CT-e's outcome or
    // a manifest's that carries it.
    if (const Permissao p = PermiteConhecimento(*banco, serie, numero, acao); !p.permitida)
        return p;
    const QString manifestos = saida::BancoDados()->path();
    // Both records are read under the lock: the manifests' is made first where it is missing.
    transporte::GaranteTabelaEntregas(*saida::BancoDados(), QStringLiteral("dados.mdb"));
    Registro(*banco);
    // What an earlier request of the name left is charged to it before it goes, whatever stops this
    // hand-over after.
    if (!PoeDeLadoNaEntregaCte(banco, registro).apagadas)
        return Permissao::Recusa(nfe::estado::RespostaDescontadaNaoApagada(Var.PastaRetorno), {});
    return db::Repete(banco, [&]() -> Permissao {
        const db::Anexo anexo(*banco, manifestos, QStringLiteral("manifestos_cte"));
        db::Transaction t(banco);
        QString ok, chave;
        bool entregue = false;
        {
            auto rs = banco->OpenRecordset(
                QStringLiteral("select c.ok, c.Chave, %1 as entregue from main.cte c where c.serie = ? and c.ctenr = ? "
                               "order by c.rowid limit 1")
                    .arg(transporte::CondicaoDocumentoEntregue(QStringLiteral("c.Chave"), QStringLiteral("main"))),
                {serie, numero});
            if (!rs.Eof()) {
                ok = rs["ok"].toString();
                chave = rs["Chave"].toString().trimmed();
                entregue = rs["entregue"].toInt() != 0;
            }
        }
        const auto portador = acao == Acao::Cancelar && mdfe::ChaveEvento(chave)
                                  ? mdfe::ManifestoGravadoQueSegura(*banco, {chave}, QStringLiteral("manifestos_cte"))
                                  : std::nullopt;
        if (const Permissao p = PermiteComPortadorCte(EstadoGravado(ok, entregue), acao, portador,
                                                      transporte::EventoPendente(*banco, chave));
            !p.permitida)
            return p;
        // Recorded before it leaves, in the transaction that leaves it: a record that cannot be
        // written hands nothing over, and a request not written leaves no record.
        // With the document's request, the CT-e as it is written from: should the authority answer
        // it after its wait is ended and the CT-e changed, it is put back to this.
        // An event's: the answers earlier ones of its name are still owed, the folders and what
        // lies under the name read before the request is written.
        const qint64 id = transporte::GravaEntrega(*banco, registro, PastasNaEntregaCte(registro));
        if (registro.evento.isEmpty())
            transporte::GuardaCopiaEntrega(*banco, id, ConhecimentoCopiado(), serie, numero);
        if (entrega())
            t.Commit();
        return {};
    });
}

namespace {

// The authorisations filed under every other key a CT-e number went out under: its date, and so
// its key, may have been written again after its request's wait ended, and the authority answered
// that request (with a series and number, that CT-e's).
int RegistraSobChavesAnterioresCte(db::Database& banco, const QString& serie, const QString& numero)
{
    return transporte::RegistraAutorizadosSobOutraChave(
        Registro(banco), ConhecimentoCopiado(), QStringLiteral("upper(trim(coalesce(ok, ''))) not in ('A', 'C')"),
        serie, numero, transporte::CopiaOuResposta(XmlAutorizado, ArquivoRespostaCte),
        [&](const QString& s, const QString& n, const QString& chave, const QString& arquivo) {
            return RegistraAutorizacao(banco, s, n, chave, arquivo);
        });
}

}  // namespace

Permissao PermiteCteNoManifesto(db::Database& banco, const QString& chave)
{
    auto c = PorChaveCteEstado(banco, chave);
    // A key the CT-e went out under before, authorised late: the CT-e takes it back first.
    if (!c && mdfe::ChaveEvento(chave.trimmed()) && RegistraSobChavesAnterioresCte(banco, {}, {}) > 0)
        c = PorChaveCteEstado(banco, chave);
    // Not stored under it, a key of the company's own number is one the CT-e went out under
    // and left (a 217, its date written again): the authority never authorised it.
    const bool abandonada = !c;
    if (abandonada)
        c = PorNumeroDaChaveCte(banco, chave);
    if (!c)
        return {};  // another issuer's, or not kept here: the authority's to judge
    // The CT-e has no contingency here: only an authorised one travels.
    switch (EstadoDoConhecimento(banco, c->first, c->second).value_or(Estado::Digitacao)) {
    case Estado::Autorizado:
        if (const QString autorizada = abandonada ? ChaveAutorizadaEmOutra(banco, chave) : QString();
            !autorizada.isEmpty())
            return Permissao::Recusa(
                QStringLiteral("CT-e %1: a chave %2 não foi autorizada pela SEFAZ. O CT-e foi autorizado com a chave "
                               "%3: informe esta chave no MDF-e.")
                    .arg(c->second, chave.trimmed(), autorizada),
                QString());
        // Its cancellation handed over and not answered: the authority may cancel it at any
        // moment, and a manifest carrying a cancelled CT-e would then stand authorised.
        if (transporte::EntregaPendente(Registro(banco), chave.trimmed(), transporte::kPedidoCancelamento))
            return Permissao::Recusa(
                QStringLiteral("CT-e %1: o cancelamento do CT-e foi enviado e aguarda o retorno da SEFAZ! Ele não pode ser "
                               "transportado enquanto o cancelamento não for respondido: consulte a situação do CT-e.")
                    .arg(c->second),
                QString());
        return {};
    case Estado::Cancelado:
        return Permissao::Recusa(
            QStringLiteral("CT-e %1 cancelado! Um CT-e cancelado não pode ser transportado.").arg(c->second),
            QStringLiteral("673"));
    case Estado::Aguardando:
        return Permissao::Recusa(QStringLiteral("CT-e %1 aguardando o retorno da SEFAZ! Só um CT-e autorizado pode ser "
                                                "transportado: consulte a situação do CT-e.")
                                     .arg(c->second),
                                 QString());
    case Estado::Digitacao:
        break;
    }
    return Permissao::Recusa(
        QStringLiteral("CT-e %1 em digitação, não autorizado pela SEFAZ! Só um CT-e autorizado pode ser transportado.")
            .arg(c->second),
        QString());
}

QString MotivoCteFechado(db::Database& banco, const QString& serie, const QString& numero)
{
    return PermiteConhecimento(banco, serie, numero, Acao::Alterar).Texto();
}

QString CondicaoSituacao(Estado estado)
{
    const QString ok = QStringLiteral("upper(trim(coalesce(ok, '')))");
    switch (estado) {
    case Estado::Autorizado:
        return ok + QStringLiteral(" = 'A'");
    case Estado::Cancelado:
        return ok + QStringLiteral(" = 'C'");
    case Estado::Digitacao:
    case Estado::Aguardando:
        break;
    }
    return ok + QStringLiteral(" not in ('A', 'C')");
}

bool XmlAutorizadoExiste(const QString& caminho)
{
    const QString chave = QFileInfo(caminho).fileName().section(u'-', 0, 0);
    return transporte::ProtocoloAutoriza(fs::Resolve(caminho), QStringLiteral("chCTe"), chave, CnpjEmpresa());
}

QString ProtocoloAutorizado(const QDate& emissao, const QString& chave)
{
    if (!emissao.isValid() || !mdfe::ChaveEvento(chave.trimmed()))
        return {};
    return transporte::ProtocoloDaAutorizacao(fs::Resolve(ArquivoDaAutorizacao(emissao, chave)), QStringLiteral("chCTe"),
                                              chave.trimmed(), CnpjEmpresa());
}

QString ArquivoDaAutorizacao(const QDate& emissao, const QString& chave)
{
    if (!emissao.isValid() || !mdfe::ChaveEvento(chave.trimmed()))
        return {};
    return transporte::CopiaOuResposta(XmlAutorizado, ArquivoRespostaCte)(emissao, chave.trimmed());
}

void AbreConhecimento(db::Recordset& novo) { novo["ok"] = QStringLiteral("P"); }

bool RegistraAutorizacao(db::Database& banco, const QString& serie, const QString& numero, const QString& chave,
                         const QString& arquivo, const QString& digestoPedido)
{
    if (!transporte::ProtocoloAutoriza(arquivo, QStringLiteral("chCTe"), chave, CnpjEmpresa()))
        return false;
    if (transporte::ProtocoloDoPedidoAssinado(arquivo, QStringLiteral("chCTe"), chave, digestoPedido) == false)
        return false;
    // The request's wait ends with the outcome.
    db::Transaction t(banco.shared_from_this());
    // Recorded the first time, the CT-e becomes the one the authority authorised: the request
    // answered may be one whose wait was ended, and the CT-e changed since.
    if (const QVariant ok = banco.Scalar(QStringLiteral("select upper(trim(coalesce(ok, ''))) from cte where serie = ? "
                                                        "and ctenr = ?"),
                                         {serie, numero});
        ok.isValid() && ok.toString() != QLatin1String("A") && ok.toString() != QLatin1String("C")) {
        const auto p = nfe::estado::LeProtocoloArquivado(arquivo, {chave.trimmed()}, QStringLiteral("chCTe"));
        transporte::RepoeDocumentoAutorizado(Registro(banco), ConhecimentoCopiado(), serie, numero, chave,
                                             p ? p->digVal : QString());
        // Authorised by an answer alone, the CT-e keeps that answer: its protocol and moment,
        // which the cancellation asks for, are written nowhere else.
        transporte::GuardaRespostaAutorizadora(arquivo, chave);
    }
    const bool gravado =
        banco.Execute(QStringLiteral("update cte set ok = 'A' where serie = ? and ctenr = ? and coalesce(ok, '') <> 'C'"),
                      {serie, numero}) > 0;
    transporte::EncerraEntregas(Registro(banco), chave, transporte::kPedidoDocumento, QStringLiteral("100"));
    t.Commit();
    return gravado;
}

Gravacao RegistraCancelamento(db::Database& banco, const QString& serie, const QString& numero, const QString& chave,
                              const transporte::EventoLido& evento, const QDateTime& quando, const QString& motivo,
                              const QString& usuario)
{
    if (!transporte::EventoDaEmpresa(evento, chave, kCancelamento, CnpjEmpresa()))
        return Gravacao::NaoGravada;
    // One guarded statement: a second recording (another road, another workstation, a
    // confirmation pressed late) keeps the first one's moment, reason and user. Cancelled, the
    // CT-e waits for nothing more: its requests' waits end with it.
    db::Transaction t(banco.shared_from_this());
    for (const QString& tipo : {transporte::kPedidoCancelamento, transporte::kPedidoCarta, transporte::kPedidoDocumento})
        transporte::EncerraEntregas(Registro(banco), chave, tipo, evento.status);
    transporte::EsqueceCopiasEntregas(banco, chave);
    const int n = banco.Execute(
        QStringLiteral("update cte set ok = 'C', dtc = ?, hrc = ?, motc = ?, NmUsuC = ? where serie = ? and ctenr = ? "
                       "and upper(trim(coalesce(ok, ''))) <> 'C'"),
        {db::DateIso(quando.date()), quando.time().toString(QStringLiteral("HH:mm:ss")), motivo.left(50), usuario, serie,
         numero});
    const Gravacao g = transporte::ResultadoDaGravacao(
        banco, n,
        QStringLiteral("select count(*) from cte where serie = ? and ctenr = ? and upper(trim(coalesce(ok, ''))) = 'C'"),
        {serie, numero});
    if (g != Gravacao::NaoGravada)
        t.Commit();
    // Recorded now or before (from the monitor's answer alone), the authority's record of it is kept.
    if (g != Gravacao::NaoGravada)
        transporte::GuardaEventoLido(Registro(banco), evento, QFileInfo(EventoCancelamento(QDate(), chave)).fileName());
    return g;
}

QList<transporte::PedidoAguardando> PedidosAguardando(db::Database& banco)
{
    RegistraAutorizadosArquivados(banco);
    RegistraEventosRespondidos(banco);
    return transporte::DescrevePedidosAguardando(Registro(banco), QStringLiteral("CT-e"), QStringLiteral("cte"),
                                                 QStringLiteral("ctenr"));
}

int RegistraAutorizadosArquivados(db::Database& banco, const QString& serie, const QString& numero)
{
    // The open ones by the index on the state (its collation ignores case), the whole test after.
    QString sql = QStringLiteral("select serie, ctenr as numero, dte, Chave from cte "
                                 "where (ok is null or ok < 'A' or (ok > 'A' and ok < 'C') or ok > 'C') and "
                                 "upper(trim(coalesce(ok, ''))) not in ('A', 'C')");
    QVariantList params;
    if (!numero.isEmpty()) {
        sql += QStringLiteral(" and serie = ? and ctenr = ?");
        params = {serie, numero};
    } else {
        // Read as a list, not as the table's own rows: those come in their stored order, which
        // reads every row of every year.
        sql = QStringLiteral("select * from (") + sql + u')';
    }
    const int n = mdfe::RegistraAutorizadosArquivados(
        banco, sql, params, transporte::CopiaOuResposta(XmlAutorizado, ArquivoRespostaCte),
        [&](const QString& serie, const QString& numero, const QString& chave, const QString& arquivo) {
            return RegistraAutorizacao(banco, serie, numero, chave, arquivo);
        });
    return n + RegistraSobChavesAnterioresCte(banco, serie, numero);
}

void RegistraRespostasArquivadas(db::Database& banco, const QDate& hoje)
{
    RegistraAutorizadosArquivados(banco);
    RegistraEventosRespondidos(banco);
    RegistraCancelamentosArquivados(banco, hoje);
}

Autorizados AutorizadosEmitidosEntre(db::Database& banco, const QDate& inicio, const QDate& fim)
{
    // A CT-e whose cancellation was filed after its wait is no service of the period.
    RegistraRespostasArquivadas(banco, clk::Date());
    Autorizados r;
    // Dates are ISO text, some with the time after them: the last day runs to the next one's start.
    auto rs = banco.OpenRecordset(
        QStringLiteral("select serie, ctenr, VrCte from cte where ") + CondicaoSituacao(Estado::Autorizado) +
            QStringLiteral(" and dte >= ? and dte < ? order by dte, serie, ctenumero"),
        {db::DateIso(inicio), db::DateIso(fim.addDays(1))});
    qint64 centavos = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        r.documentos << rs["serie"].toString().trimmed() + u'/' + rs["ctenr"].toString().trimmed();
        // Summed in cents: the stored values are the ones the CT-e carried, to the cent.
        centavos += qRound64(rs["VrCte"].toDouble() * 100);
    }
    r.quantidade = int(r.documentos.size());
    r.valor = double(centavos) / 100;
    return r;
}

QList<pacote::Autorizado> AutorizadosDoMes(db::Database& banco, const QDate& mes)
{
    // A cancellation registered after its wait, filed or only answered, is the CT-e's before the
    // package says what the month holds.
    RegistraRespostasArquivadas(banco, clk::Date());
    return transporte::AutorizadosDoMes(
        banco, QStringLiteral("cte"), QStringLiteral("ctenr"),
        QStringLiteral("(%1 or %2)").arg(CondicaoSituacao(Estado::Autorizado), CondicaoSituacao(Estado::Cancelado)), mes,
        XmlAutorizado,
        {{CondicaoSituacao(Estado::Cancelado), QStringLiteral("Cancelamento"), true,
          [](pacote::CopiasNasPastas& copias, const QDate& dte, const QString& chave) -> std::optional<QString> {
              // One filed goes with the files of the month folder it was filed under; else the
              // owner's copy of the whole event goes with its CT-e, or it is named as lacking.
              return copias.EventoDoPacote(chave, QFileInfo(EventoCancelamento(dte, chave)).fileName(), dte, true);
          }}});
}

int RegistraCancelamentosArquivados(db::Database& banco, const QDate& hoje)
{
    if (Var.PastaAutorizados.isEmpty() || !hoje.isValid())
        return 0;
    // The monitor files a cancellation under the month it was sent: each month folder of the
    // year is listed (again only once it changed), and the CT-e still authorised are found among
    // what they hold by their key. The archive's name after its key is the one of an empty key.
    return nfe::RegistraEventosArquivados(
        banco, QFileInfo(EventoCancelamento(hoje, QString())).fileName(), hoje,
        [&](const QHash<QString, QString>& arquivados) {
            QList<nfe::GravaArquivado> gravacoes;
            for (auto rs = banco.OpenRecordset(
                     QStringLiteral("select serie, ctenr, dte, Chave from cte where ok = 'A' and dte >= ?"),
                     {db::DateIso(QDate(hoje.year(), hoje.month(), 1).addMonths(-12))});
                 !rs.Eof(); rs.MoveNext()) {
                const QString chave = rs["Chave"].toString().trimmed();
                if (const auto a = arquivados.constFind(chave); a != arquivados.cend()) {
                    const CteAutorizado c{rs["serie"].toString(), rs["ctenr"].toString(), chave,
                                          QDate::fromString(rs["dte"].toString().left(10), Qt::ISODate)};
                    gravacoes << [c, arquivo = a.value()](db::Database& b) {
                        return GravaCancelamentoCteArquivado(b, c, arquivo) == Gravacao::Gravada;
                    };
                }
            }
            return gravacoes;
        });
}

}  // namespace cte

namespace transporte {

namespace {

QString Texto(const xml::Node& no, const char* caminho)
{
    return no.SelectSingleNode(QString::fromLatin1(caminho)).text().trimmed();
}

struct Guardado {
    QString serie, numero;
    QDate dte;
};

// The stored document of that key in the table (mdf, cte), or nullopt.
std::optional<Guardado> PorChave(db::Database& banco, const QString& tabela, const QString& coluna, const QString& chave)
{
    if (!mdfe::ChaveEvento(chave))
        return std::nullopt;
    schema::EnsureShippedIndex(banco, tabela + QStringLiteral("_chave"));
    auto rs = banco.OpenRecordset(QStringLiteral("select serie, %1 as numero, dte from %2 where trim(Chave) = ? limit 1")
                                      .arg(coluna, tabela),
                                  {chave});
    if (rs.Eof())
        return std::nullopt;
    return Guardado{rs["serie"].toString().trimmed(), rs["numero"].toString().trimmed(),
                    QDate::fromString(rs["dte"].toString().left(10), Qt::ISODate)};
}

QString ProtocoloDigitado(const QString& digitado, const QString& doCopia, const QString& documento)
{
    if (doCopia.isEmpty() || digitado.isEmpty() || digitado == doCopia)
        return {};
    return QStringLiteral("Erro! O \"Protocolo No\" %1 não é o protocolo de autorização do %2 (%3, o da sua cópia "
                          "autorizada): a SEFAZ recusa o evento. Informe o protocolo da autorização e tente novamente.")
        .arg(digitado, documento, doCopia);
}

QString Manifesto(int regra, const QString& raiz, const xml::Node& no)
{
    auto banco = saida::BancoDados();
    if (raiz == QLatin1String("eventoMDFe")) {
        const QString chave = Texto(no, ".//infEvento/chMDFe");
        const auto m = PorChave(*banco, QStringLiteral("mdf"), QStringLiteral("mdfnr"), chave);
        if (!m)
            return {};  // another issuer's manifest: its records are the authority's
        const QString tipo = Texto(no, ".//infEvento/tpEvento");
        if (regra == 222)
            return ProtocoloDigitado(Texto(no, ".//detEvento//nProt"), mdfe::ProtocoloAutorizado(m->dte, chave),
                                     QStringLiteral("MDF-e"));
        const auto estado = mdfe::EstadoDoManifesto(*banco, m->serie, m->numero);
        if (!estado)
            return {};
        if ((regra == 218 && *estado == mdfe::Estado::Cancelado) || (regra == 609 && *estado == mdfe::Estado::Encerrado)) {
            const Permissao p = mdfe::Permite(*estado, tipo == QLatin1String("110112") ? Acao::Encerrar : Acao::Cancelar);
            return p.permitida ? QString() : QStringLiteral("Erro! MDF-e %1: ").arg(m->numero) + p.mensagem;
        }
        return {};
    }
    // The manifest being issued: an own manifest left open blocks it (611, 686).
    const QString chave = no.SelectSingleNode(QStringLiteral(".//infMDFe")).attribute(QStringLiteral("Id")).mid(4);
    const QString propria = QStringLiteral("upper(trim(coalesce(ok, ''))) = 'S' and upper(trim(coalesce(openc, ''))) <> 'S' "
                                           "and trim(coalesce(Chave, '')) <> ?");
    // A manifest the authority holds already (its copy asked for again) is no new one.
    if (const auto m = PorChave(*banco, QStringLiteral("mdf"), QStringLiteral("mdfnr"), chave)) {
        const auto estado = mdfe::EstadoDoManifesto(*banco, m->serie, m->numero);
        if (estado && *estado != mdfe::Estado::Digitacao && *estado != mdfe::Estado::Aguardando)
            return {};
    }
    // The documents it carries, as their owners answer now: an NF-e or CT-e cancelled (or denied,
    // voided, not yet authorised) after its "Incluir" leaves with the manifest no more.
    if (regra == 677) {
        for (const xml::Node& n : no.SelectNodes(QStringLiteral(".//infDoc//infNFe/chNFe")))
            if (const Permissao p = mdfe::PermiteNfeNoManifesto(*banco, n.text().trimmed()); !p.permitida)
                return QStringLiteral("Erro! ") + p.mensagem + QStringLiteral(" Retire-a do MDF-e e tente novamente.");
        return {};
    }
    if (regra == 673) {
        if (!cte::BancoCteExiste())
            return {};
        auto ctes = cte::BancoCte();
        for (const xml::Node& n : no.SelectNodes(QStringLiteral(".//infDoc//infCTe/chCTe")))
            if (const Permissao p = cte::PermiteCteNoManifesto(*ctes, n.text().trimmed()); !p.permitida)
                return QStringLiteral("Erro! ") + p.mensagem + QStringLiteral(" Retire-o do MDF-e e tente novamente.");
        return {};
    }
    // What the monitor filed meanwhile is recorded first.
    mdfe::RegistraEncerramentosArquivados(*banco, clk::Date());
    mdfe::RegistraCancelamentosArquivados(*banco, clk::Date());
    if (regra == 686) {
        const QDate limite = clk::Date().addDays(-30);
        auto rs = banco->OpenRecordset(QStringLiteral("select mdfnr, dte from mdf where ") + propria +
                                           QStringLiteral(" and dte < ? order by dte limit 1"),
                                       {chave, db::DateIso(limite)});
        if (rs.Eof())
            return {};
        return QStringLiteral("Erro! O MDF-e %1, emitido em %2, está autorizado e não foi encerrado há mais de 30 dias: a "
                              "SEFAZ recusa novos MDF-e do emitente. Encerre-o (\"Encerramento MDFe\") e tente novamente.")
            .arg(rs["mdfnr"].toString().trimmed(),
                 QDate::fromString(rs["dte"].toString().left(10), Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy")));
    }
    // 611: the same plate, issuer type and unloading state.
    const auto placa = rotinas::PlacaVeiculo(Texto(no, ".//veicTracao/placa"));
    if (!placa)
        return {};
    const QString tpEmit = Texto(no, ".//ide/tpEmit"), ufFim = Texto(no, ".//ide/UFFim");
    for (auto rs = banco->OpenRecordset(QStringLiteral("select mdfnr, placa, TpEmit, ufdesc from mdf where ") + propria +
                                            QStringLiteral(" order by dte"),
                                        {chave});
         !rs.Eof(); rs.MoveNext()) {
        const auto outra = rotinas::PlacaVeiculo(rs["placa"].toString());
        const QString ufOutra = rs["ufdesc"].toString().trimmed().right(2).toUpper();
        if (outra != placa || rs["TpEmit"].toString().trimmed().left(1) != tpEmit.left(1) || ufOutra != ufFim.toUpper())
            continue;
        return QStringLiteral("Erro! O MDF-e %1 da placa %2 (\"Placa\"), do mesmo tipo de emitente e com descarga em %3, "
                              "está autorizado e não foi encerrado: a SEFAZ recusa outro enquanto ele estiver aberto. "
                              "Encerre-o (\"Encerramento MDFe\") e tente novamente.")
            .arg(rs["mdfnr"].toString().trimmed(), *placa, ufFim);
    }
    return {};
}

QString Conhecimento(int regra, const QString& raiz, const xml::Node& no)
{
    if (!cte::BancoCteExiste())
        return {};
    auto banco = cte::BancoCte();
    if (raiz == QLatin1String("eventoCTe")) {
        const QString chave = Texto(no, ".//infEvento/chCTe");
        const auto c = PorChave(*banco, QStringLiteral("cte"), QStringLiteral("ctenr"), chave);
        if (!c)
            return {};
        if (regra == 222)
            return ProtocoloDigitado(Texto(no, ".//detEvento//nProt"), cte::ProtocoloAutorizado(c->dte, chave),
                                     QStringLiteral("CT-e"));
        const auto estado = cte::EstadoDoConhecimento(*banco, c->serie, c->numero);
        const bool carta = Texto(no, ".//infEvento/tpEvento") == QLatin1String("110110");
        if (regra == 218 && estado == cte::Estado::Cancelado)
            return QStringLiteral("Erro! CT-e %1: ").arg(c->numero) +
                   cte::Permite(*estado, carta ? Acao::Corrigir : Acao::Cancelar).mensagem;
        return {};
    }
    const QString chave = no.SelectSingleNode(QStringLiteral(".//infCte")).attribute(QStringLiteral("Id")).mid(3);
    if (regra == 218) {
        const auto c = PorChave(*banco, QStringLiteral("cte"), QStringLiteral("ctenr"), chave);
        if (c && cte::EstadoDoConhecimento(*banco, c->serie, c->numero) == cte::Estado::Cancelado)
            return QStringLiteral("Erro! CT-e %1: ").arg(c->numero) +
                   cte::Permite(cte::Estado::Cancelado, Acao::Transmitir).mensagem;
        return {};
    }
    // 671: the CT-e complemented under a key of its number the authority did not authorise.
    if (regra == 671) {
        for (const xml::Node& n : no.SelectNodes(QStringLiteral(".//infCteComp/chCTe")))
            if (const QString autorizada = cte::ChaveAutorizadaEmOutra(*banco, n.text().trimmed()); !autorizada.isEmpty())
                return cte::RecusaComplementoSobOutraChave(n.text().trimmed(), autorizada);
        return {};
    }
    // 520: at most ten complements of one CT-e are authorised.
    const QString complementado = Texto(no, ".//infCteComp/chCTe");
    if (complementado.isEmpty())
        return {};
    schema::EnsureShippedIndex(*banco, QStringLiteral("CteCompl_chave"));
    const int outros = banco->Scalar(QStringLiteral("select count(distinct c.serie || '/' || c.ctenr) from CteCompl k "
                                                    "join cte c on c.serie = k.serie and c.ctenr = k.ctenr "
                                                    "where trim(k.Chave) = ? and upper(trim(coalesce(c.ok, ''))) = 'A' "
                                                    "and trim(coalesce(c.Chave, '')) <> ?"),
                                     {complementado, chave})
                           .toInt();
    if (outros < 10)
        return {};
    return QStringLiteral("Erro! O CT-e de chave %1 (\"Chave do CT-e complementado\") já tem %2 complementos autorizados: "
                          "a SEFAZ não autoriza mais de 10 complementos de um CT-e.")
        .arg(complementado)
        .arg(outros);
}

}  // namespace

void ConfereRegistros()
{
    nfe::DefineConferenciaRegistro([](int regra, const QString& raiz, const xml::Node& no) -> QString {
        try {
            return raiz.contains(QLatin1String("MDFe")) ? Manifesto(regra, raiz, no) : Conhecimento(regra, raiz, no);
        } catch (const db::DbError&) {
            return {};  // records out of reach: the authority answers
        }
    });
}

}  // namespace transporte
