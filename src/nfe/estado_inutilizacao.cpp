#include "nfe/estado_inutilizacao.h"

#include "invoice/item_nota.h"
#include "invoice/numeracao_nota.h"
#include "platform/clock.h"
#include "nfe/inutilizacao.h"
#include "nfe/estado_nfe.h"
#include "orders/vinculos_nota.h"
#include "platform/fs.h"
#include "platform/schema.h"
#include "platform/text.h"
#include "shell/variaveis.h"

namespace nfe::inut {

using estado::AindaNaPastaDeEnvio;

namespace {

// The numbering row of a voided number leaves the open ones: its series takes the next number.
constexpr const char* kFechaNumero = "update nf_controle set ok = 'S', nmcli = 'NF Inutilizada' where ok = 'N'";

// What the numbering row of a number passed over says: voided; its voiding handed over and not
// answered (the number may still be voided, or come back free); given up by the clerk where the
// authority no longer voids numbers.
const QString kNumeroInutilizado = QStringLiteral("NF Inutilizada");
const QString kNumeroSolicitado = QStringLiteral("Inutilização Solicitada");
const QString kNumeroNaoUtilizado = QStringLiteral("NF Não Utilizada");
// What a begun invoice's numbering row says again once its voiding ended without voiding it.
const QString kNumeroRetomado = QStringLiteral("Iniciada...Emitindo...");

// How a voiding ends whose state no longer answers any, left unanswered when the clerk gave its
// wait up: its answer, should one still land, is recorded as the authority gave it.
const QString kSemRetorno = QStringLiteral("sem retorno; serviço de inutilização encerrado pela SEFAZ");

// Creates the given-up numbers' table in an older data file.
void GaranteTabelaNaoUtilizados(db::Database& dados)
{
    static const QStringList tabela = [] {
        const QString arquivo = QStringLiteral("dados.mdb");
        return QStringList{schema::Statement(arquivo, QStringLiteral("CREATE TABLE nf_nao_utilizados")),
                           schema::Statement(arquivo, QStringLiteral("CREATE UNIQUE INDEX nf_nao_utilizados_numero"))};
    }();
    dados.EnsureSchema(QStringLiteral("select serie, nfnr, registrado, operador, motivo from nf_nao_utilizados where 0 = 1"),
                       tabela);
    dados.EnsureSchema(QStringLiteral("select pedido from nf_nao_utilizados where 0 = 1"),
                       {QStringLiteral("ALTER TABLE nf_nao_utilizados ADD COLUMN pedido TEXT")});
}

// Whether an invoice was begun on the number: its row (not voided), or items saved before any
// header.
bool NumeroIniciado(db::Database& dados, const QString& serie, const QString& numero)
{
    return dados.Scalar(QStringLiteral("select count(*) from nf_dados where serie = ? and nfnr = ? and "
                                       "coalesce(ok, '') <> 'I'"),
                        {serie, numero})
                   .toInt() > 0 ||
           dados.Scalar(QStringLiteral("select count(*) from nf_corpo where serie = ? and nfnr = ?"), {serie, numero})
                   .toInt() > 0;
}

// The numbering row of a begun invoice leaves the open ones while its number's voiding is out, so
// that the next invoice of the series takes the next number; once the voiding ends without
// voiding it, the row opens again, and the clerk continues the invoice.
void FechaIniciada(db::Database& dados, const QString& serie, const QString& numero)
{
    dados.Execute(QStringLiteral("update nf_controle set ok = 'S', nmcli = ? where serie = ? and nfnr = ? and ok = 'N'"),
                  {kNumeroSolicitado, serie, numero});
}
void ReabreIniciada(db::Database& dados, const QString& serie, const QString& numero)
{
    if (!NumeroIniciado(dados, serie, numero))
        return;
    dados.Execute(QStringLiteral("update nf_controle set ok = 'N', nmcli = ? where serie = ? and nfnr = ? and ok = 'S' "
                                 "and nmcli = ?"),
                  {kNumeroRetomado, serie, numero, kNumeroSolicitado});
}

// The NF-e's state a number's voiding state stands for.
estado::Estado EstadoNfe(Situacao s)
{
    switch (s) {
    case Situacao::Livre: return estado::Estado::SemNota;
    case Situacao::Iniciada: return estado::Estado::EmDigitacao;
    case Situacao::Aguardando: return estado::Estado::Aguardando;
    case Situacao::Autorizada: return estado::Estado::Autorizada;
    case Situacao::Cancelada: return estado::Estado::Cancelada;
    case Situacao::Denegada: return estado::Estado::Denegada;
    case Situacao::Inutilizada: return estado::Estado::Inutilizada;
    case Situacao::Solicitada: return estado::Estado::Aguardando;
    case Situacao::NaoUtilizado: return estado::Estado::SemNota;
    }
    return estado::Estado::SemNota;
}

Situacao DoEstado(db::Database& dados, const estado::Situacao& nota)
{
    if (nota.inutilizacaoFora)
        return Situacao::Solicitada;
    switch (nota.estado) {
    case estado::Estado::SemNota: {
        // Items saved before any header took their stock: the number is begun all the same.
        const int itens = dados.Scalar(QStringLiteral("select count(*) from nf_corpo where serie = ? and nfnr = ?"),
                                       {nota.serie, nota.numero})
                              .toInt();
        if (itens > 0)
            return Situacao::Iniciada;
        return NumeroNaoUtilizado(dados, nota.serie, nota.numero) ? Situacao::NaoUtilizado : Situacao::Livre;
    }
    case estado::Estado::EmDigitacao: return Situacao::Iniciada;
    // A request signed in contingency may still be transmitted: the authority may get it.
    case estado::Estado::Aguardando:
    case estado::Estado::EmContingencia: return Situacao::Aguardando;
    case estado::Estado::Autorizada: return Situacao::Autorizada;
    case estado::Estado::Cancelada: return Situacao::Cancelada;
    case estado::Estado::Denegada: return Situacao::Denegada;
    case estado::Estado::Inutilizada: return Situacao::Inutilizada;
    }
    return Situacao::Livre;
}

}  // namespace

// The request and its recording are answered alike: what may be asked may be recorded.
QString Permite(Situacao s, Acao a, const QString& serie, const QString& numero)
{
    const QString nf = QStringLiteral("NF ") + serie + u'/' + numero + QStringLiteral(": ");
    if (s == Situacao::NaoUtilizado)
        return nf + QStringLiteral("o número foi registrado como não utilizado (lacuna da numeração).");
    if (a == Acao::Abandonar) {
        // Only a number nothing was written on: a begun invoice is sent on its number, and a
        // voiding out may still void it.
        if (s == Situacao::Livre)
            return {};
        if (s == Situacao::Iniciada)
            return nf + QStringLiteral("há uma NF-e iniciada neste número: conclua-a e envie-a.");
        // A voiding out where the authority answers none any more (asked only there): its wait
        // is given up, and its answer, should one land, is still recorded.
        if (s == Situacao::Solicitada)
            return {};
    }
    // Its own request out: the same voiding may go again, and the authority's answer to it
    // (voided, 563 already registered, 241 used) ends the wait that no answer ended.
    if (s == Situacao::Solicitada)
        return {};
    // The authority voids only a number it never received: what it holds (authorised,
    // cancelled, denied) or may be holding (a request still out) is refused, and recording it
    // voided would hide the real outcome and give the stock back.
    if (s == Situacao::Livre || s == Situacao::Iniciada)
        return {};
    return nf + estado::Permite(EstadoNfe(s), estado::Acao::Inutilizar).recusa;
}

std::optional<ServicoEncerrado> InutilizacaoEncerradaNaEmpresa(db::Database& dados, const QDate& dia)
{
    const QString cUF = dados.Scalar(QStringLiteral("select cdUF from empresa")).toString();
    return InutilizacaoEncerrada(cUF, dia, Var.Ambiente);
}

bool NumeroNaoUtilizado(db::Database& dados, const QString& serie, const QString& numero)
{
    GaranteTabelaNaoUtilizados(dados);
    return dados.Scalar(QStringLiteral("select count(*) from nf_nao_utilizados where serie = ? and nfnr = ?"),
                        {serie.trimmed(), QString::number(numero.trimmed().toLongLong())})
               .toInt() > 0;
}

Situacao SituacaoDoNumero(const db::DatabasePtr& banco, const QString& serie, const QString& numero)
{
    // Whatever the monitor filed for the invoice is recorded before its state is read.
    return DoEstado(*banco, estado::SituacaoAtual(banco, serie, numero));
}

QString Recusa(const db::DatabasePtr& banco, Acao a, const QString& serie, const QString& numero)
{
    return Permite(SituacaoDoNumero(banco, serie, numero), a, serie, numero);
}

// The clerk's notice of an answer that landed after the voiding's wait was given up.
static void AvisaTardia(db::Database& dados, const QString& serie, const QString& numero, const QString& texto)
{
    estado::GaranteTabelaAvisos(dados);
    dados.Execute(QStringLiteral("insert into nf_avisos (serie, nfnr, Chave, texto, gravado) values (?, ?, '', ?, ?)"),
                  {serie, numero, texto, db::DateTimeIso(clk::Now())});
}

// Registra's writing, the state asked again inside its transaction only (the reader of the
// voiding's answers runs while the state is read afresh). tardia: the request whose wait was
// given up where the state ended the service (kSemRetorno), answered now: the number the clerk
// recorded as not used is voided all the same, as the authority did, and the clerk told. dia: the
// day of the authority's protocol, which the number is kept under.
static QString GravaInutilizada(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                                const QDate& dia, const estado::Entrega* tardia = nullptr)
{
    db::Database& dados = *banco;
    // The register and the cooperative are attached before the transaction, which cannot
    // attach a file.
    const auto cadastro = saida::CadastroProdutos::Atual();
    const saida::ProdutosDaNota produtos(dados, cadastro);
    vinculos::VinculosDaNota vinculos(dados);
    if (tardia)
        GaranteTabelaNaoUtilizados(dados);
    // The invoice, its numbering row, the stock and the links are written together or not at all.
    db::Transaction t(banco);
    // Read again inside the transaction: another workstation may have recorded an outcome.
    const Situacao s = DoEstado(dados, estado::LeSituacao(banco, serie, numero));
    const bool naoUtilizado = tardia && s == Situacao::NaoUtilizado;
    if (!naoUtilizado)
        if (const QString r = Permite(s, Acao::Registrar, serie, numero); !r.isEmpty())
            return r;
    auto rs = dados.OpenRecordset(QStringLiteral("select * from nf_dados where serie = ? and nfnr = ?"), {serie, numero});
    if (rs.Eof()) {
        rs.AddNew();
        rs["serie"] = serie;
        rs["nfnr"] = numero;
    } else {
        rs.Edit();
    }
    // The voiding is the number's only document: a begun invoice was never one, and its stock
    // goes back below. It is declared (C100, situation 05) in the month of the protocol.
    rs["dte"] = db::DateIso(dia);
    rs["ok"] = "I";
    rs["processada"] = "I";
    rs["motivo"] = "NF Inutilizada";
    rs.Update();
    if (s == Situacao::Iniciada || s == Situacao::Solicitada)
        saida::DevolveEstoqueDaNota(dados, cadastro, produtos, serie, numero);
    vinculos.LiberaNota(serie, numero);
    if (naoUtilizado)
        dados.Execute(QStringLiteral("delete from nf_nao_utilizados where serie = ? and nfnr = ?"),
                      {serie.trimmed(), QString::number(numero.trimmed().toLongLong())});
    // A begun number leaves the open ones, and the numbering row written while its voiding was
    // out (or once the number was given up) says what it is now: its series takes the next number.
    dados.Execute(QStringLiteral("update nf_controle set ok = 'S', nmcli = ? where serie = ? and nfnr = ? and "
                                 "(ok = 'N' or nmcli = ? or nmcli = ?)"),
                  {kNumeroInutilizado, serie, numero, kNumeroSolicitado, kNumeroNaoUtilizado});
    FechaProximosInutilizados(dados, serie);
    estado::EncerraEntregas(dados, estado::Pedido::Inutilizacao, serie, numero, QStringLiteral("inutilizada"));
    if (tardia) {
        estado::EncerraEntrega(dados, tardia->id, QStringLiteral("inutilizada (retorno depois da espera encerrada)"));
        AvisaTardia(dados, serie, numero,
                    QStringLiteral("NF %1/%2: a SEFAZ inutilizou o número pelo pedido de inutilização enviado em %3, "
                                   "cuja espera tinha sido encerrada sem retorno. O número foi gravado como inutilizado%4.")
                        .arg(serie, numero, tardia->entregue,
                             naoUtilizado ? QStringLiteral(" (deixou de ser um número não utilizado)")
                             : s == Situacao::Iniciada
                                 ? QStringLiteral("; a NF-e iniciada nele foi descartada e o estoque dos seus itens "
                                                  "devolvido")
                                 : QString()));
    }
    // A number voided takes no NF-e: what its requests were written from is kept no longer.
    estado::EsqueceCopiasEntregas(dados, serie, numero);
    t.Commit();
    return {};
}

QString Registra(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QDate& hoje,
                 const QDate& protocolo)
{
    const Situacao antes = SituacaoDoNumero(banco, serie, numero);
    if (const QString r = Permite(antes, Acao::Registrar, serie, numero); !r.isEmpty())
        return r;
    return GravaInutilizada(banco, serie, numero, protocolo.isValid() ? protocolo : hoje);
}

namespace {

// Whether an answer under the identifier is whole: by the wait's own look when a wait reads
// (its RespostaParada), else by the one rule (a monitor may write it in passes).
bool Inteira(const QString& caminho, const JulgaInteira& inteira)
{
    return inteira ? inteira(caminho) : estado::RespostaInteira(caminho);
}

// The authority's status in the voiding's text answer ("" when there is none, or while it is
// still being written).
QString StatusDaResposta(const QString& id, const JulgaInteira& inteira = {})
{
    const QString resposta = ArquivoResposta(id);
    if (id.isEmpty() || Var.PastaRetorno.isEmpty() || !fs::FileExists(resposta) || !Inteira(resposta, inteira))
        return {};
    return LinhasResposta(fs::Resolve(resposta)).value(0).trimmed();
}

// The refusal the authority gives every request of the number alike: 241, the number used by an
// NF-e. Like an answer that the number is voided, it holds whichever request it answers.
bool StatusDoNumero(const QString& status)
{
    return status == QLatin1String("241");
}

// The monitor's error report under the identifier, once whole: a first pass is no report yet.
bool ErroDoMonitor(const QString& id, const JulgaInteira& inteira = {})
{
    return !id.isEmpty() && !Var.PastaRetorno.isEmpty() && fs::FileExists(ArquivoErro(id)) &&
           Inteira(ArquivoErro(id), inteira);
}

// The accepted voiding of the request filed by the monitor under the month it was handed over
// in, or today's; else an earlier request's of the same identifier (the number sent again after
// its wait was given up, answered 563), filed in a month of the identifier's year or the January
// after it: the day of its protocol is the number's.
QString Aceitacao(const estado::Entrega& e, const QDate& hoje)
{
    if (e.chave.isEmpty() || Var.PastaAutorizados.isEmpty())
        return {};
    const QDate entregue = QDate::fromString(e.entregue.left(10), Qt::ISODate);
    QList<QDate> meses{hoje, entregue};
    bool anoLido = false;
    const int ano = e.chave.mid(2, 2).toInt(&anoLido);
    if (anoLido && e.chave.size() == 41)
        for (int m = 0; m < 13; ++m)
            meses << QDate(2000 + ano, 1, 1).addMonths(m);
    for (const QDate& dia : meses)
        if (dia.isValid() && fs::FileExists(ArquivoConfirmacao(dia, e.chave)))
            return fs::Resolve(ArquivoConfirmacao(dia, e.chave));
    return {};
}

// The day a voided number is kept under: the authority's protocol (dhRecbto), read from the
// filed acceptance aceita, or else from the text answer of request id (563 and 256 carry the day
// they were answered: the earlier protocol's own is read from its acceptance where it is filed).
// Where the answer states no readable day it is invalid: a day is never this machine's clock's, and
// nothing is recorded from such an answer (SemDia).
QDate DiaDaInutilizacao(const QString& aceita, const QString& id)
{
    if (!aceita.isEmpty())
        return DiaDoProtocoloArquivado(aceita);
    if (!id.isEmpty() && !Var.PastaRetorno.isEmpty() && fs::FileExists(ArquivoResposta(id)))
        return DiaDoProtocoloResposta(fs::Resolve(ArquivoResposta(id)));
    return {};
}

// An answer that the number is voided (the filed acceptance aceita, else the text answer of request
// id) stating no day: the clerk told once, and nothing recorded from it.
void SemDia(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QString& aceita,
            const QString& id)
{
    const QString arquivo = QFileInfo(aceita.isEmpty() ? ArquivoResposta(id) : aceita).fileName();
    db::Repete(banco, [&] {
        estado::AvisaUmaVez(*banco, serie, numero, id,
                            QStringLiteral("NF %1/%2: a resposta da SEFAZ que inutiliza o número (%3) não traz o dia "
                                           "do protocolo. Nada foi gravado por ela: o número continua aguardando a "
                                           "inutilização; solicite-a de novo, e a SEFAZ responde com o protocolo "
                                           "que já tem.")
                                .arg(serie.trimmed(), numero.trimmed(), arquivo));
    });
}

}  // namespace

QString AceitacaoDoPedido(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QString& id,
                          const QDate& hoje)
{
    if (id.isEmpty())
        return {};
    estado::Entrega e;
    if (const auto aberta = estado::EntregaAberta(*banco, estado::Pedido::Inutilizacao, serie, numero);
        aberta && aberta->chave == id)
        e = *aberta;
    else
        e.chave = id;  // recorded already, or never out: today's month and the identifier's year
    return Aceitacao(e, hoje);
}

estado::Desfecho DesfechoDaResposta(const estado::Entrega& e, const JulgaInteira& inteira)
{
    // An answer still being written says nothing yet, nor does a report beside it.
    if (const QString resposta = ArquivoResposta(e.chave);
        !e.chave.isEmpty() && !Var.PastaRetorno.isEmpty() && fs::FileExists(resposta) && !Inteira(resposta, inteira))
        return estado::Desfecho::Continua;
    const QString status = StatusDaResposta(e.chave, inteira);
    const estado::Desfecho d = estado::DesfechoDoStatus(estado::Pedido::Inutilizacao, status);
    // Voided, whichever request of the number did it.
    if (d == estado::Desfecho::Registra || d == estado::Desfecho::JaRegistrado)
        return d;
    // Used by an NF-e: the authority answers it to every request of the number.
    if (StatusDoNumero(status))
        return estado::Desfecho::Encerra;
    const bool erro = ErroDoMonitor(e.chave, inteira);
    if (d == estado::Desfecho::Continua && !erro)
        return d;
    // A refusal or an error report ends only the request it answers: the monitor's report names
    // nothing but the identifier, which every request of the number shares, so one found while
    // this request still lies in the send folder answers the request it replaced.
    const auto relatorio = erro ? estado::LeInicioDoRelatorio(ArquivoErro(e.chave)) : std::nullopt;
    return estado::RelatorioDaEntrega(e, relatorio ? relatorio->texto : QByteArray(), false, ArquivoPedido(e.chave))
               ? estado::Desfecho::Encerra
               : estado::Desfecho::Continua;
}

namespace {

// An answer under the voiding's identifier read for what it says of the number: an answer the
// number is voided, or used by an NF-e, holds whichever request of the number it answers, and is
// left to the request's own road, which records it; a refusal or an error report is put aside.
estado::Lida LeRespostaAnterior(const QString& id, const QString& caminho, const JulgaInteira& inteira = {})
{
    // The monitor writes in place, and may pause between its passes: nothing counts before it is
    // whole by the one rule.
    if (!Inteira(caminho, inteira))
        return estado::Lida::Incompleta;
    // The monitor's error report registers nothing.
    if (fs::Resolve(caminho) != fs::Resolve(ArquivoResposta(id)))
        return estado::Lida::PostaDeLado;
    const QString status = StatusDaResposta(id, inteira);
    const estado::Desfecho d = estado::DesfechoDoStatus(estado::Pedido::Inutilizacao, status);
    if (d == estado::Desfecho::Continua)
        return estado::Lida::Incompleta;
    return d != estado::Desfecho::Encerra || StatusDoNumero(status) ? estado::Lida::Fica : estado::Lida::PostaDeLado;
}

}  // namespace

QString RespostaDoPedido(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QString& id,
                         bool* anteriorDescartada, const JulgaInteira& inteira)
{
    if (id.isEmpty() || Var.PastaRetorno.isEmpty())
        return {};
    const QString erro = ArquivoErro(id), resposta = ArquivoResposta(id);
    // Nothing of the name is read before it is whole: a monitor writing in two passes never has
    // its first pass taken, by a wait or by any other reader.
    if ((fs::FileExists(erro) && !Inteira(erro, inteira)) || (fs::FileExists(resposta) && !Inteira(resposta, inteira)))
        return {};
    const bool temErro = fs::FileExists(erro);
    const QString status = StatusDaResposta(id, inteira);
    const estado::Desfecho d = estado::DesfechoDoStatus(estado::Pedido::Inutilizacao, status);
    const bool voidou = d == estado::Desfecho::Registra || d == estado::Desfecho::JaRegistrado;
    const bool temResposta = fs::FileExists(resposta);
    if (!temErro && !temResposta)
        return {};
    // Voided, or used by an NF-e, whichever request of the number the authority answered.
    if (voidou || StatusDoNumero(status))
        return resposta;
    // An earlier request's answer: read before the send folder is looked at (a request taken in
    // between was not taken then), or owed to an earlier request the monitor had taken when this
    // one was handed over. Each is read before it goes: while this request lies in the send folder
    // every answer is an earlier one's; else the first written is, and one written after it is
    // this one's, read on the next look.
    const auto e = estado::EntregaAberta(*banco, estado::Pedido::Inutilizacao, serie, numero);
    const bool anterior = e && e->chave == id && e->anteriores > 0;
    const bool naPasta = AindaNaPastaDeEnvio(ArquivoPedido(id));
    if (!naPasta && !anterior)
        return temErro ? erro : resposta;
    auto le = [&](const QString& caminho) { return LeRespostaAnterior(id, caminho, inteira); };
    const bool posta = db::Repete(banco, [&] {
        bool foi = false;
        // Owed nothing, what is read is charged to none, and kept under the name to be shown.
        estado::Entrega nome;
        nome.tipo = estado::Pedido::Inutilizacao;
        nome.serie = serie;
        nome.numero = numero;
        nome.chave = id;
        for (estado::Entrega devedora = anterior ? *e : nome;;) {
            const auto lida = estado::DescartaRespostaAnterior(*banco, devedora, {erro, resposta}, le, naPasta);
            // A report either request could own is kept and shown labelled by its own reader: it
            // was charged to no earlier request, so it is not told as one's.
            const bool deNenhum = !naPasta && devedora.id > 0 && devedora.anteriores > 0;
            foi = foi || (lida == estado::Lida::PostaDeLado && !deNenhum);
            if (!naPasta || lida != estado::Lida::PostaDeLado)
                return foi;
            if (anterior)
                devedora =
                    estado::EntregaAberta(*banco, estado::Pedido::Inutilizacao, serie, numero).value_or(nome);
        }
    });
    if (posta && anteriorDescartada)
        *anteriorDescartada = true;
    return {};
}

namespace {
bool RegistraRespostaTardia(const db::DatabasePtr& banco, const estado::Entrega& e, const QString& cnpj,
                            const QDate& hoje);
}  // namespace

RespostaLida RegistraResposta(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                              const QDate& hoje, const JulgaInteira& inteira)
{
    RespostaLida lida;
    const auto e = estado::EntregaAberta(*banco, estado::Pedido::Inutilizacao, serie, numero);
    const QList<estado::Entrega> tardias =
        estado::EntregasEncerradas(*banco, estado::Pedido::Inutilizacao, kSemRetorno, serie, numero);
    if (!e && tardias.isEmpty())
        return lida;
    auto empresa = banco->OpenRecordset(QStringLiteral("select cpf from empresa"));
    const QString cnpj = empresa.Eof() ? QString() : text::DocumentoSemMascara(empresa["cpf"].toString());
    empresa.Close();
    // The number's voiding whose wait was given up where the state ended the service.
    for (const estado::Entrega& t : tardias)
        if (RegistraRespostaTardia(banco, t, cnpj, hoje)) {
            lida.status = QStringLiteral("102");
            lida.desfecho = estado::Desfecho::Registra;
            lida.gravada = true;
        }
    if (!e)
        return lida;
    if (const QString aceita = Aceitacao(*e, hoje);
        !aceita.isEmpty() && InutilizacaoArquivadaAceita(aceita, cnpj, serie, numero, Var.Ambiente)) {
        lida.status = QStringLiteral("102");
        lida.desfecho = estado::Desfecho::Registra;
        const QDate dia = DiaDaInutilizacao(aceita, {});
        if (!dia.isValid()) {
            SemDia(banco, serie, numero, aceita, e->chave);
            return lida;
        }
        lida.gravada = db::Repete(banco, [&] { return GravaInutilizada(banco, serie, numero, dia); }).isEmpty();
        return lida;
    }
    // An earlier request's answers go first: found while this one lies in the send folder, or
    // owed to a request the monitor took before this one was handed over.
    RespostaDoPedido(banco, serie, numero, e->chave, nullptr, inteira);
    lida.status = StatusDaResposta(e->chave, inteira);
    lida.desfecho = DesfechoDaResposta(*e, inteira);
    switch (lida.desfecho) {
    case estado::Desfecho::JaRegistrado:
        // The authority holds a voiding of the number (563, with the earlier one's protocol) or
        // holds it voided (256): the number is voided, whichever request did it.
        if (const QDate dia = DiaDaInutilizacao({}, e->chave); dia.isValid())
            lida.gravada =
                db::Repete(banco, [&] { return GravaInutilizada(banco, serie, numero, dia); }).isEmpty();
        else
            SemDia(banco, serie, numero, {}, e->chave);
        break;
    case estado::Desfecho::Encerra:
        db::Repete(banco, [&] {
            db::Transaction t(banco);
            estado::EncerraEntregas(*banco, estado::Pedido::Inutilizacao, serie, numero,
                                    lida.status.isEmpty() ? QStringLiteral("erro do monitor")
                                                          : QStringLiteral("SEFAZ: rejeição ") + lida.status);
            ReabreIniciada(*banco, serie, numero);
            t.Commit();
        });
        break;
    case estado::Desfecho::Registra:  // accepted, its archive not filed yet: it records the number
    case estado::Desfecho::Continua: break;
    }
    return lida;
}

namespace {

// What lies under the identifier when a voiding of the number is handed over, read before anything
// of it goes: under the lock, an error report or a refusal put aside; with grava, an answer that the number is
// voided (whichever request of it the authority answered) recorded as the number voided, then
// removed. Without grava (under the hand-over's lock, where nothing is recorded) such an answer
// stays, as does one that the number is used by an NF-e or one still being written: the wait of
// the request handed over reads them as the number's.
estado::LidasNaEntrega LeRespostasNaEntrega(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                                            const QString& id, bool grava)
{
    // A registration recorded inside another transaction, its file removed, would be lost with a
    // roll-back: it is read outside, where its record commits before the file goes.
    if (grava && banco->InTransaction())
        return {};
    if (id.size() != 41 || !std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }) ||
        Var.PastaRetorno.isEmpty())
        return {};
    const QString pasta = fs::Resolve(Var.PastaRetorno);
    QStringList respostas;
    for (const QString& nome : fs::ListFiles(pasta, id + "*"))
        respostas << fs::Join(pasta, nome);
    return estado::LeRespostasNaEntrega(respostas, [&](const QString& caminho) {
        const estado::Lida lida = LeRespostaAnterior(id, caminho);
        const estado::Desfecho d = estado::DesfechoDoStatus(estado::Pedido::Inutilizacao, StatusDaResposta(id));
        if (!grava || lida != estado::Lida::Fica ||
            (d != estado::Desfecho::Registra && d != estado::Desfecho::JaRegistrado))
            return lida;
        const QDate dia = DiaDaInutilizacao({}, id);
        if (!dia.isValid()) {
            SemDia(banco, serie, numero, {}, id);
            return lida;
        }
        return db::Repete(banco, [&] { return GravaInutilizada(banco, serie, numero, dia); }).isEmpty()
                   ? estado::Lida::Gravada
                   : lida;
    }, grava);
}

// What lies under the identifier put aside before a voiding of the number is handed over: each
// error report or refusal, settled, charged to the number's latest request (what it owed first,
// then its own) and then removed; an answer that the number is voided or used stays.
estado::PostasDeLado PoeDeLadoNaEntrega(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                                        const QString& id)
{
    if (id.size() != 41 || !std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }) ||
        Var.PastaRetorno.isEmpty())
        return {};
    const QString pasta = fs::Resolve(Var.PastaRetorno);
    // The answer first: the others are error reports.
    QStringList respostas{ArquivoResposta(id)};
    for (const QString& nome : fs::ListFiles(pasta, id + "*"))
        if (fs::Resolve(fs::Join(pasta, nome)) != fs::Resolve(ArquivoResposta(id)))
            respostas << fs::Join(pasta, nome);
    return estado::PoeDeLadoNaEntrega(banco, estado::Pedido::Inutilizacao, serie, numero, id, 0, ArquivoPedido(id),
                                      respostas, [&](const QString& caminho) { return LeRespostaAnterior(id, caminho); });
}

}  // namespace

QString Entrega(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QString& id,
                const std::function<QString()>& grava)
{
    if (const auto fim = InutilizacaoEncerradaNaEmpresa(*banco, clk::Date()))
        return QStringLiteral("Nada foi enviado. ") + AvisoInutilizacaoEncerrada(*fim, Var.Ambiente);
    if (QString r = Recusa(banco, Acao::Solicitar, serie, numero); !r.isEmpty())
        return r;
    // An earlier request's registration lying under the identifier is the number voided: nothing
    // more to send.
    if (LeRespostasNaEntrega(banco, serie, numero, id, true).gravadas > 0)
        return kInutilizadaAntes;
    // What an earlier request left under the identifier is charged to it before it goes, whatever
    // stops this hand-over after.
    if (PoeDeLadoNaEntrega(banco, serie, numero, id).apagadas == false)
        return estado::RespostaDescontadaNaoApagada(Var.PastaRetorno);
    return db::Repete(banco, [&]() -> QString {
        db::Transaction t(banco);
        const Situacao s = DoEstado(*banco, estado::LeSituacao(banco, serie, numero));
        if (QString r = Permite(s, Acao::Solicitar, serie, numero); !r.isEmpty())
            return r;
        // Asked before the request is written over the one before it: an earlier request the
        // monitor took and did not answer yet is answered first, under the same identifier; what
        // lies under it now is read by this request's wait.
        const estado::NaEntrega na = estado::PastasNaEntrega(ArquivoPedido(id), {});
        if (QString falha = grava(); !falha.isEmpty())
            return falha;
        estado::RegistraPedidoEntregue(*banco, estado::Pedido::Inutilizacao, serie, numero, id, 0, 0, nullptr, na);
        if (s == Situacao::Iniciada)
            FechaIniciada(*banco, serie, numero);
        t.Commit();
        return {};
    });
}

QString RegistraNaoUtilizado(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                             const QDate& hoje, const QString& operador, bool* retomada)
{
    if (retomada)
        *retomada = false;
    const auto fim = InutilizacaoEncerradaNaEmpresa(*banco, hoje);
    if (!fim)
        return QStringLiteral("NF ") + serie + u'/' + numero +
               QStringLiteral(": a SEFAZ do estado da empresa inutiliza números; solicite a inutilização.");
    if (QString r = Recusa(banco, Acao::Abandonar, serie, numero); !r.isEmpty())
        return r;
    GaranteTabelaNaoUtilizados(*banco);
    return db::Repete(banco, [&]() -> QString {
        db::Transaction t(banco);
        // Read again under the write lock: another workstation may have begun or voided it.
        const Situacao s = DoEstado(*banco, estado::LeSituacao(banco, serie, numero));
        if (QString r = Permite(s, Acao::Abandonar, serie, numero); !r.isEmpty())
            return r;
        // The voiding out, which the authority answers no more: its wait ends here, and the
        // answer that may still land for it is recorded as given (RegistraRespostas).
        std::optional<estado::Entrega> fora;
        if (s == Situacao::Solicitada) {
            fora = estado::EntregaAberta(*banco, estado::Pedido::Inutilizacao, serie, numero);
            if (fora)
                estado::EncerraEntrega(*banco, fora->id, kSemRetorno);
        }
        // A begun invoice is the clerk's to continue and send on its number.
        if (NumeroIniciado(*banco, serie, numero)) {
            ReabreIniciada(*banco, serie, numero);
            t.Commit();
            if (retomada)
                *retomada = true;
            return {};
        }
        const QString motivo = QStringLiteral("Inutilização encerrada pela SEFAZ (%1)").arg(fim->fonte);
        const QString pedido =
            fora ? QStringLiteral("; a inutilização enviada em %1 (Id %2) ficou sem retorno").arg(fora->entregue, fora->chave)
                 : QString();
        banco->Execute(QStringLiteral("insert into nf_nao_utilizados (serie, nfnr, registrado, operador, motivo, pedido) "
                                      "values (?, ?, ?, ?, ?, ?)"),
                       {serie, numero, db::DateIso(hoje), operador, (motivo.left(200 - pedido.size()) + pedido).left(200),
                        fora ? QVariant(fora->copia) : QVariant()});
        banco->Execute(QStringLiteral("update nf_controle set nmcli = ? where serie = ? and nfnr = ? and ok = 'S' "
                                      "and nmcli = ?"),
                       {kNumeroNaoUtilizado, serie, numero, kNumeroSolicitado});
        FechaProximosInutilizados(*banco, serie);
        t.Commit();
        return {};
    });
}

QList<estado::Entrega> PedidosSemRetorno(db::Database& dados)
{
    return estado::EntregasEncerradas(dados, estado::Pedido::Inutilizacao, kSemRetorno);
}

std::optional<Espera> EsperaSemRetorno(db::Database& dados, const QString& serie, const QString& numero)
{
    const auto e = estado::EntregaAberta(dados, estado::Pedido::Inutilizacao, serie, numero);
    if (!e)
        return std::nullopt;
    Espera espera;
    espera.iniciada = NumeroIniciado(dados, serie, numero);
    espera.texto = QStringLiteral("A inutilização do número %1 da série %2 enviada em %3 não teve retorno, e a SEFAZ não "
                                  "responde mais a nenhuma. Se a resposta ainda chegar, ela será gravada como a SEFAZ "
                                  "a der, com um aviso.")
                       .arg(numero, serie, QString(e->entregue.left(19)).replace(u'T', u' '));
    return espera;
}

namespace {

// The answer of a voiding whose wait was given up (kSemRetorno), recorded as the authority gave
// it, with the clerk's notice: voided (the archive, 102, 563, 256) the number is voided; refused,
// or reported by the monitor, it stays as the clerk left it. Whether it was voided now.
bool RegistraRespostaTardia(const db::DatabasePtr& banco, const estado::Entrega& e, const QString& cnpj,
                            const QDate& hoje)
{
    const QString aceita = Aceitacao(e, hoje);
    const QString status = StatusDaResposta(e.chave);
    const estado::Desfecho d = estado::DesfechoDoStatus(estado::Pedido::Inutilizacao, status);
    const bool arquivada = !aceita.isEmpty() && InutilizacaoArquivadaAceita(aceita, cnpj, e.serie, e.numero, Var.Ambiente);
    const bool voidou = arquivada || d == estado::Desfecho::Registra || d == estado::Desfecho::JaRegistrado;
    if (voidou) {
        const QDate dia = DiaDaInutilizacao(arquivada ? aceita : QString(), e.chave);
        if (!dia.isValid()) {
            SemDia(banco, e.serie, e.numero, arquivada ? aceita : QString(), e.chave);
            return false;
        }
        const QString r = db::Repete(banco, [&] { return GravaInutilizada(banco, e.serie, e.numero, dia, &e); });
        if (r.isEmpty())
            return true;
        // Something was done on the number since (its NF-e sent): the clerk decides.
        db::Repete(banco, [&] {
            db::Transaction t(banco);
            estado::EncerraEntrega(*banco, e.id, QStringLiteral("inutilizada pela SEFAZ depois da espera encerrada"));
            AvisaTardia(*banco, e.serie, e.numero,
                        QStringLiteral("NF %1/%2: a SEFAZ inutilizou o número pelo pedido enviado em %3, cuja espera "
                                       "tinha sido encerrada sem retorno, mas a inutilização não pôde ser gravada: %4 "
                                       "Confira a situação do número com a SEFAZ.")
                            .arg(e.serie, e.numero, e.entregue, r));
            t.Commit();
        });
        return false;
    }
    const bool erro = ErroDoMonitor(e.chave);
    if (d == estado::Desfecho::Continua && !erro)
        return false;
    const bool naoUtilizado = NumeroNaoUtilizado(*banco, e.serie, e.numero);
    db::Repete(banco, [&] {
        db::Transaction t(banco);
        estado::EncerraEntrega(*banco, e.id,
                               d == estado::Desfecho::Encerra
                                   ? QStringLiteral("SEFAZ: rejeição %1 (depois da espera encerrada)").arg(status)
                                   : QStringLiteral("erro do monitor (depois da espera encerrada)"));
        AvisaTardia(*banco, e.serie, e.numero,
                    QStringLiteral("NF %1/%2: o pedido de inutilização enviado em %3, cuja espera tinha sido encerrada "
                                   "sem retorno, %4: o número não foi inutilizado%5.")
                        .arg(e.serie, e.numero, e.entregue,
                             d == estado::Desfecho::Encerra ? QStringLiteral("foi recusado pela SEFAZ (rejeição %1)").arg(status)
                                                            : QStringLiteral("voltou com erro do monitor"),
                             naoUtilizado ? QStringLiteral(" e continua registrado como não utilizado") : QString()));
        t.Commit();
    });
    return false;
}

}  // namespace

int RegistraRespostas(const db::DatabasePtr& banco, const QDate& hoje)
{
    QList<std::pair<QString, QString>> fora;
    {
        estado::GaranteTabelaEntregas(*banco);
        auto rs = banco->OpenRecordset(
            QStringLiteral("select distinct serie, nfnr from nf_entregas where desfecho is null and tipo = 'INUT'"));
        for (; !rs.Eof(); rs.MoveNext())
            fora.append({rs["serie"].toString(), rs["nfnr"].toString()});
    }
    int n = 0;
    for (const auto& [serie, numero] : fora) {
        fs::ProgressStep();  // one step per voiding out: a window waiting on the recording answers
        if (RegistraResposta(banco, serie, numero, hoje).gravada)
            ++n;
    }
    // The voidings whose wait was given up where the state ended the service: their answer may
    // still land.
    const QList<estado::Entrega> tardias = PedidosSemRetorno(*banco);
    if (tardias.isEmpty())
        return n;
    auto empresa = banco->OpenRecordset(QStringLiteral("select cpf from empresa"));
    const QString cnpj = empresa.Eof() ? QString() : text::DocumentoSemMascara(empresa["cpf"].toString());
    empresa.Close();
    for (const estado::Entrega& e : tardias) {
        fs::ProgressStep();
        if (RegistraRespostaTardia(banco, e, cnpj, hoje))
            ++n;
    }
    return n;
}

QString RegistraArquivada(const db::DatabasePtr& banco, const QString& caminho, const QString& serie,
                          const QString& numero, const QDate& hoje)
{
    auto empresa = banco->OpenRecordset(QStringLiteral("select cpf from empresa"));
    const QString cnpj = empresa.Eof() ? QString() : text::DocumentoSemMascara(empresa["cpf"].toString());
    if (!InutilizacaoArquivadaAceita(caminho, cnpj, serie, numero, Var.Ambiente))
        return QStringLiteral("O XML de confirmação não traz a inutilização da NF ") + serie + u'/' + numero +
               QStringLiteral(" aceita pela SEFAZ!");
    // The number is kept under the day of the authority's protocol, never this machine's.
    const QDate protocolo = DiaDoProtocoloArquivado(caminho);
    if (!protocolo.isValid())
        return QStringLiteral("O XML de confirmação da inutilização da NF ") + serie + u'/' + numero +
               QStringLiteral(" não traz o dia do protocolo da SEFAZ!");
    return Registra(banco, serie, numero, hoje, protocolo);
}

// The numbers passed over ahead of the numbering: while the series' next number is voided, its
// voiding is out, or the clerk gave it up, and it has no numbering row, its row is written closed
// saying which, so that the next invoice takes the number after it at once. A number further on
// stays where it is: the numbers before it are still to be used.
int FechaProximosInutilizados(db::Database& dados, const QString& serie)
{
    for (int fechados = 0;; ++fechados) {
        const QString numero = QString::number(saida::ProximoNumero(dados, serie));
        QString texto;
        if (dados.Scalar(QStringLiteral("select count(*) from nf_dados where serie = ? and nfnr = ? and ok = 'I'"),
                         {serie, numero})
                .toInt() > 0)
            texto = kNumeroInutilizado;
        else if (estado::EntregaAberta(dados, estado::Pedido::Inutilizacao, serie, numero))
            // The authority may void it, or the NF-e of that number be refused (206): it is
            // issued by no invoice while the voiding is out, nor taken as voided before it is.
            texto = kNumeroSolicitado;
        else if (NumeroNaoUtilizado(dados, serie, numero))
            texto = kNumeroNaoUtilizado;
        if (texto.isEmpty() ||
            dados.Execute(QStringLiteral("insert or ignore into nf_controle (serie, nfnr, cdcli, nmcli, ok, dt) "
                                         "values (?, ?, 0, ?, 'S', ?)"),
                          {serie, numero, texto, db::DateIso(clk::Date())}) == 0)
            return fechados;
    }
}

int FechaNumerosInutilizados(db::Database& dados)
{
    // Numbers voided before the voiding closed their numbering row still stand open there and
    // would hold their series; the invoice row says they are voided.
    return db::Repete(dados.shared_from_this(), [&] {
        return dados.Execute(QString::fromLatin1(kFechaNumero) +
                             QStringLiteral(" and exists (select 1 from nf_dados d where d.serie = nf_controle.serie "
                                            "and d.nfnr = nf_controle.nfnr and d.ok = 'I')"));
    });
}

}  // namespace nfe::inut
