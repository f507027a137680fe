#include "nfe/estado_nfe.h"

#include "invoice/chave_acesso.h"
#include "invoice/item_nota.h"
#include "nfe/cancelamento.h"
#include "nfe/danfe.h"
#include "nfe/entregas_nfe.h"
#include "nfe/estado_inutilizacao.h"
#include "nfe/inutilizacao.h"
#include "nfe/monitor_pastas.h"
#include "orders/importacao_requisicoes.h"
#include "orders/vinculos_nota.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/schema.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "platform/xml.h"
#include "shell/estacao.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace nfe::estado {

namespace {

QString Maiuscula(const QVariant& v) { return v.toString().trimmed().toUpper(); }

// The number as the invoice rows keep it: without leading zeros.
QString NumeroGravado(const QString& numero)
{
    const QString n = numero.trimmed();
    return vb::IsNumeric(n) ? QString::number(vb::CLng(n)) : n;
}

// The number as the invoice row of the series stores it (an older row may keep leading zeros);
// the number without them when there is no row.
QString NfnrDaNota(db::Database& banco, const QString& serie, const QString& numero)
{
    const QString n = NumeroGravado(numero);
    // By its prepared statement: a run of records asks it for each invoice.
    const QVariant exato = banco.Scalar(QStringLiteral("select nfnr from nf_dados where serie = ? and nfnr in (?, ?) "
                                                       "order by nfnr = ? desc limit 1"),
                                        {serie.trimmed(), n, numero.trimmed(), n});
    if (exato.isValid())
        return exato.toString();
    const QVariant semZeros = banco.Scalar(QStringLiteral("select nfnr from nf_dados where serie = ? and nfnr <> '' and "
                                                          "ltrim(nfnr, '0') = ? limit 1"),
                                           {serie.trimmed(), n});
    return semZeros.isValid() ? semZeros.toString() : n;
}

Resposta Nega(const QString& texto, int regra = 0)
{
    Resposta r;
    r.permitida = false;
    r.regra = regra;
    // The program's own refusal: nothing went to the authority, whose rule it names.
    r.recusa = regra ? texto + QStringLiteral(" (recusado pelo sistema, nada foi enviado; na SEFAZ: rejeição %1)").arg(regra)
                     : texto;
    return r;
}

// An event on an NF-e the authority does not hold (never transmitted, keyed, refused, issued in
// contingency and not yet transmitted, or its number voided) is answered 217; one it holds and
// did not authorise (handed over and not answered yet, denied, cancelled), 580.
bool ForaDaBaseSefazEstadoNfe(Estado estado)
{
    return estado == Estado::SemNota || estado == Estado::EmDigitacao || estado == Estado::EmContingencia ||
           estado == Estado::Inutilizada;
}

int RegraDoEventoEstadoNfe(Estado estado)
{
    return ForaDaBaseSefazEstadoNfe(estado) ? 217 : 580;
}

QString ForaDaBaseEstadoNfe(Estado estado)
{
    return ForaDaBaseSefazEstadoNfe(estado) ? QStringLiteral(" A SEFAZ não tem esta NF-e.") : QString();
}

}  // namespace

std::optional<QString> LayoutLido()
{
    const auto l = settings::LastLine(Var.PastaDados, QStringLiteral("nf.ini"));
    if (!l)
        return std::nullopt;
    return l->left(2);
}

QString LayoutInstalado() { return LayoutLido().value_or(QString()); }

bool NotaEmPapel()
{
    const auto l = LayoutLido();
    return l && *l != QLatin1String("00");
}

QString AvisoNfIniIlegivel()
{
    if (LayoutLido())
        return {};
    return QStringLiteral("Atenção! O arquivo nf.ini da pasta de dados (%1) não pôde ser lido: a nota fiscal é tratada "
                          "como NF-e. Verifique o arquivo e o acesso à pasta de dados.")
        .arg(Var.PastaDados);
}

bool NotaEmPapel(const db::DatabasePtr& banco, const QString& serie, const QString& numero)
{
    if (!NotaEmPapel())
        return false;
    auto rs = banco->OpenRecordset(QStringLiteral("select Chave, st, processada, ok from nf_dados where serie = ? and "
                                                  "nfnr = ? order by rowid limit 1"),
                                   {serie.trimmed(), NfnrDaNota(*banco, serie, numero)});
    if (rs.Eof())
        return true;
    static const QRegularExpression codigo(QStringLiteral("^\\d{3}$"));
    const bool comChave = ChaveValida(rs["Chave"].toString().trimmed());
    const bool comStatus = codigo.match(rs["st"].toString().trimmed()).hasMatch();
    return !(comChave && comStatus);
}

QString NomeEstado(Estado e)
{
    switch (e) {
    case Estado::SemNota: return QStringLiteral("não gravada");
    case Estado::EmDigitacao: return QStringLiteral("em digitação");
    case Estado::Aguardando: return QStringLiteral("aguardando o retorno da SEFAZ");
    case Estado::EmContingencia: return QStringLiteral("emitida em contingência");
    case Estado::Autorizada: return QStringLiteral("autorizada");
    case Estado::Denegada: return QStringLiteral("denegada");
    case Estado::Cancelada: return QStringLiteral("cancelada");
    case Estado::Inutilizada: return QStringLiteral("inutilizada");
    }
    return {};
}

QString NomeAcao(Acao a)
{
    switch (a) {
    case Acao::Editar: return QStringLiteral("alteração");
    case Acao::Enviar: return QStringLiteral("transmissão");
    case Acao::Reenviar: return QStringLiteral("nova transmissão");
    case Acao::Imprimir: return QStringLiteral("impressão do DANFE");
    case Acao::Cancelar: return QStringLiteral("cancelamento");
    case Acao::CartaCorrecao: return QStringLiteral("carta de correção");
    case Acao::Inutilizar: return QStringLiteral("inutilização");
    case Acao::IncluirManifesto: return QStringLiteral("inclusão no MDF-e");
    case Acao::IncluirGnre: return QStringLiteral("guia GNRE");
    case Acao::LiberarPedido: return QStringLiteral("liberação do pedido");
    case Acao::ConfirmarManual: return QStringLiteral("confirmação manual");
    }
    return {};
}

Resposta Permite(Estado estado, Acao acao)
{
    const QString naoPode = QStringLiteral(" Não pode alterar nem transmitir novamente!");
    // Why the invoice can no longer be changed nor sent, as the invoice window says it.
    auto fechada = [&]() -> QString {
        switch (estado) {
        case Estado::Autorizada: return QStringLiteral("Nota Fiscal Já Autorizada Pela SEFAZ!") + naoPode;
        case Estado::Cancelada: return QStringLiteral("Nota Fiscal Cancelada!") + naoPode;
        case Estado::Denegada: return QStringLiteral("Nota Fiscal Denegada!") + naoPode;
        case Estado::Inutilizada: return QStringLiteral("Nota Fiscal Inutilizada!") + naoPode;
        case Estado::Aguardando:
            return QStringLiteral("Nota Fiscal aguardando o retorno da SEFAZ!") + naoPode +
                   QStringLiteral("\r\nConsulte a situação da NF-e ou aguarde o retorno.");
        case Estado::EmContingencia:
            return QStringLiteral("Nota Fiscal emitida em contingência, aguardando a transmissão à SEFAZ!") + naoPode;
        default: return {};
        }
    };
    // The rule the authority refuses a new request of a number already used by.
    auto duplicada = [&]() -> Resposta {
        switch (estado) {
        case Estado::Autorizada:
        case Estado::Cancelada: return Nega(fechada() + QStringLiteral(" Duplicidade de NF-e."), 204);
        case Estado::Denegada: return Nega(fechada() + QStringLiteral(" NF-e denegada na base da SEFAZ."), 205);
        case Estado::Inutilizada: return Nega(fechada() + QStringLiteral(" Número inutilizado na SEFAZ."), 206);
        default: return Nega(fechada());
        }
    };
    const bool aberta = estado == Estado::SemNota || estado == Estado::EmDigitacao;
    switch (acao) {
    case Acao::Editar:
        return aberta ? Resposta{} : Nega(fechada());
    case Acao::Enviar:
    case Acao::Reenviar:
        if (estado == Estado::EmDigitacao || (acao == Acao::Reenviar && estado == Estado::EmContingencia))
            return {};
        if (estado == Estado::SemNota)
            return Nega(QStringLiteral("Nota fiscal não gravada! Salve a nota fiscal (F3) antes de transmitir."));
        return duplicada();
    case Acao::Imprimir:
        if (estado == Estado::Autorizada || estado == Estado::EmContingencia)
            return {};
        if (aberta)
            return Nega(QStringLiteral("NF-e não transmitida: o DANFE só é impresso depois da autorização da SEFAZ!"));
        if (estado == Estado::Aguardando)
            return Nega(QStringLiteral("NF-e aguardando o retorno da SEFAZ: o DANFE só é impresso depois da "
                                       "autorização! Consulte a situação da NF-e."));
        return Nega(QStringLiteral("NF-e %1: o DANFE não tem validade!").arg(NomeEstado(estado)));
    case Acao::Cancelar:
        if (estado == Estado::Autorizada)
            return {};
        if (estado == Estado::Cancelada)
            return Nega(QStringLiteral("NF-e já cancelada!"), 218);
        return Nega(QStringLiteral("NF-e %1: só uma NF-e autorizada pode ser cancelada!").arg(NomeEstado(estado)) +
                        ForaDaBaseEstadoNfe(estado),
                    RegraDoEventoEstadoNfe(estado));
    case Acao::CartaCorrecao:
        if (estado == Estado::Autorizada)
            return {};
        return Nega(QStringLiteral("NF-e %1: a carta de correção só pode ser enviada para uma NF-e autorizada!")
                        .arg(NomeEstado(estado)) +
                        ForaDaBaseEstadoNfe(estado),
                    RegraDoEventoEstadoNfe(estado));
    case Acao::Inutilizar:
        if (aberta)
            return {};
        if (estado == Estado::Inutilizada)
            return Nega(QStringLiteral("Número já inutilizado!"), 256);
        return Nega(QStringLiteral("NF-e %1: um número já utilizado não pode ser inutilizado!").arg(NomeEstado(estado)),
                    241);
    case Acao::IncluirManifesto:
        if (estado == Estado::Autorizada || estado == Estado::EmContingencia)
            return {};
        if (estado == Estado::Cancelada || estado == Estado::Denegada)
            return Nega(QStringLiteral("NF-e %1: não pode ser incluída no MDF-e!").arg(NomeEstado(estado)), 677);
        return Nega(QStringLiteral("NF-e %1: só uma NF-e autorizada pode ser incluída no MDF-e!").arg(NomeEstado(estado)));
    case Acao::IncluirGnre:
        if (estado == Estado::Autorizada || estado == Estado::EmContingencia)
            return {};
        return Nega(QStringLiteral("NF-e %1: a guia GNRE só é gerada para uma NF-e autorizada!").arg(NomeEstado(estado)));
    case Acao::LiberarPedido:
        // Released only from a number never issued: an NF-e authorised, and one the authority
        // denied or that was cancelled after its authorisation, was issued.
        if (estado == Estado::Autorizada || estado == Estado::Denegada || estado == Estado::Cancelada)
            return Nega(QStringLiteral("NF-e %1: o pedido já foi faturado!").arg(NomeEstado(estado)));
        if (estado == Estado::Aguardando || estado == Estado::EmContingencia)
            return Nega(QStringLiteral("NF-e %1: o pedido só pode ser liberado depois do retorno da SEFAZ! Consulte a "
                                       "situação da NF-e.")
                            .arg(NomeEstado(estado)));
        return {};
    case Acao::ConfirmarManual:
        if (estado == Estado::EmDigitacao || estado == Estado::Aguardando || estado == Estado::EmContingencia)
            return {};
        if (estado == Estado::SemNota)
            return Nega(QStringLiteral("Nota fiscal não encontrada!"));
        return Nega(QStringLiteral("NF-e já %1: nada a confirmar!").arg(NomeEstado(estado)));
    }
    return {};
}

// ---- Keys -----------------------------------------------------------------------------------

void GaranteTabelaChaves(db::Database& banco)
{
    // The statements are the program's own and the same for every file: built once; whether the
    // table is there is asked of each file on every call.
    static const QStringList correcao = [] {
        const QString arquivo = QStringLiteral("dados.mdb");
        // The trigger's body holds ";": it is taken whole, up to its END.
        const QString sql = schema::Sql(arquivo);
        const int de = sql.indexOf(QStringLiteral("CREATE TRIGGER nf_dados_guarda_chave"));
        const int ate = de < 0 ? -1 : sql.indexOf(QStringLiteral("END;"), de);
        QStringList c{schema::Statement(arquivo, QStringLiteral("CREATE TABLE nf_chaves")),
                      schema::Statement(arquivo, QStringLiteral("CREATE UNIQUE INDEX nf_chaves_numero"))};
        if (ate > de)
            c << sql.mid(de, ate + 4 - de);
        return c;
    }();
    banco.EnsureSchema(QStringLiteral("select Chave from nf_chaves where 0 = 1"), correcao);
    schema::EnsureShippedIndex(banco, QStringLiteral("nf_chaves_chave"));
}

void GuardaChave(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QString& chave)
{
    const QString c = chave.trimmed();
    if (!ChaveValida(c))
        return;
    GaranteTabelaChaves(*banco);
    banco->Execute(QStringLiteral("insert or ignore into nf_chaves (serie, nfnr, Chave) values (?, ?, ?)"),
                   {serie.trimmed(), NfnrDaNota(*banco, serie, numero), c});
}

QStringList ChavesDoNumero(const db::DatabasePtr& banco, const QString& serie, const QString& numero)
{
    GaranteTabelaChaves(*banco);
    const QString s = serie.trimmed(), n = NfnrDaNota(*banco, serie, numero);
    QStringList gravadas;
    {
        auto rs = banco->OpenRecordset(QStringLiteral("select Chave from nf_dados where serie = ? and nfnr = ?"), {s, n});
        for (; !rs.Eof(); rs.MoveNext())
            gravadas << rs["Chave"].toString().trimmed();
    }
    {
        auto rs = banco->OpenRecordset(
            QStringLiteral("select Chave from nf_chaves where serie = ? and nfnr = ? order by rowid desc"), {s, n});
        for (; !rs.Eof(); rs.MoveNext())
            gravadas << rs["Chave"].toString().trimmed();
    }
    QStringList chaves;
    for (const QString& g : gravadas)
        for (const QString& k : ChavesDaNota(g))
            if (!chaves.contains(k))
                chaves << k;
    return chaves;
}

QStringList MesesDoNumero(const db::DatabasePtr& banco, const QString& serie, const QString& numero)
{
    QVariant dte;
    {
        auto rs = banco->OpenRecordset(QStringLiteral("select dte from nf_dados where serie = ? and nfnr = ?"),
                                       {serie.trimmed(), NfnrDaNota(*banco, serie, numero)});
        if (!rs.Eof())
            dte = rs["dte"].value();
    }
    QStringList meses;
    for (const QString& k : ChavesDoNumero(banco, serie, numero))
        for (const QString& m : MesesDaNota(dte, k))
            if (!meses.contains(m))
                meses << m;
    return meses;
}

// ---- Reading a state --------------------------------------------------------------------------

bool NaMaoDoMonitor(const QStringList& chaves)
{
    for (const QString& k : chaves)
        if (PedidoNoMonitor(k + "-nfe.xml"))
            return true;
    return false;
}

// Whether the monitor answered the NF-e request still out: its error report (the request never
// reached the authority), or a result of this very request (its digest echoed) that neither
// authorises, denies nor says it is a duplicate of one the authority holds.
static bool EntregaNfeRespondida(db::Database& banco, const Entrega& e)
{
    if (!ChaveValida(e.chave) || Var.PastaRetorno.isEmpty())
        return false;
    // A report still being written is none yet: read once whole by the one rule.
    if (fs::FileExists(ArquivoErroNfe(e.chave)) && RespostaInteira(ArquivoErroNfe(e.chave))) {
        // Only a report of this request: one an earlier request of the key owns (it names that
        // one, or that one is owed its answer first) leaves this one out.
        Entrega numerada = e;
        if (numerada.lote.isEmpty())
            if (const auto linha = UltimaLinha(ArquivoLote(e.chave)))
                numerada.lote = CampoLote(*linha);
        // Read as the wait reads it, its start only: a report may be of any size.
        const auto relatorio = LeInicioDoRelatorio(ArquivoErroNfe(e.chave));
        if (relatorio && RelatorioDaEmissao(banco, numerada, relatorio->texto, ArquivoPedidoNfe(e.chave)).dono ==
                             DonoRelatorio::Este)
            return true;
    }
    // The answers of the key's own batch answer (written after this hand-over, which removed the
    // earlier ones), told from an earlier request's under a batch number given again by the
    // digest kept; without one (the signed request never seen) they are taken as this request's,
    // as the follow-up takes them.
    for (const QString& arquivo : RespostasEmissao(e.chave)) {
        if (!arquivo.endsWith(QStringLiteral("-pro-rec.xml"), Qt::CaseInsensitive))
            continue;
        const auto p = LeProtocoloArquivado(arquivo, {e.chave});
        if (p && ProtocoloDoPedido(*p, e.digesto) != false && !p->autorizada() && !p->denegada() &&
            !StatusDuplicidade(p->status))
            return true;
    }
    return false;
}

// The same for the voiding: its error report, or its answer with a status that ends it without
// voiding the number. One that says the number is voided holds it until it is recorded.
static bool EntregaInutilizacaoRespondida(db::Database&, const Entrega& e)
{
    return inut::DesfechoDaResposta(e) == Desfecho::Encerra;
}

// The cancellation: an error report of this request, or its answer that neither registers it
// nor says it is registered already. The reports name nothing but the key, which every request
// of the cancellation shares: one found while this request still lies in the send folder answers
// the request it replaced (RelatorioDaEntrega).
static bool EntregaCancelamentoRespondida(db::Database&, const Entrega& e)
{
    if (!ChaveValida(e.chave) || Var.PastaRetorno.isEmpty())
        return false;
    const QString pedido = cancelamento::ArquivoPedido(e.chave);
    QStringList relatorios;
    if (fs::FileExists(cancelamento::ArquivoErroResposta(e.chave)))
        relatorios << cancelamento::ArquivoErroResposta(e.chave);
    for (const QString& nome : fs::ListFiles(Var.PastaRetorno, cancelamento::PadraoErroPedido(e.chave)))
        relatorios << fs::Join(Var.PastaRetorno, nome);
    // Each read once whole by the one rule: a first pass ends nothing.
    for (const QString& r : relatorios)
        if (RespostaInteira(r) &&
            RelatorioDaEntrega(e, LeInicioDoRelatorio(r).value_or(InicioDoRelatorio{}).texto, false, pedido))
            return true;
    const QString resposta = cancelamento::ArquivoResposta(e.chave);
    if (!cancelamento::RespostaCompleta(resposta) || !RespostaInteira(resposta))
        return false;
    const auto r = cancelamento::LeResposta(resposta);
    return r && DesfechoDoStatus(Pedido::Cancelamento, r->status) == Desfecho::Encerra &&
           RelatorioDaEntrega(e, {}, false, pedido);
}

static std::optional<Entrega> Fora(db::Database& banco, Pedido tipo, const QString& serie, const QString& numero,
                                   bool (*respondida)(db::Database&, const Entrega&))
{
    auto e = EntregaAberta(banco, tipo, serie, numero);
    if (e && respondida(banco, *e))
        return std::nullopt;
    return e;
}

Situacao LeSituacao(const db::DatabasePtr& banco, const QString& serie, const QString& numero)
{
    Situacao s;
    s.serie = serie.trimmed();
    s.numero = NfnrDaNota(*banco, s.serie, numero);
    auto rs = banco->OpenRecordset(
        QStringLiteral("select ok, processada, st, idnf, tpems, dte, Chave from nf_dados where nfnr = ? and serie = ? "
                       "order by rowid limit 1"),
        {s.numero, s.serie});
    if (!rs.Eof()) {
        s.chave = rs["Chave"].toString().trimmed();
        s.status = rs["st"].toString().trimmed();
        s.idnf = rs["idnf"].toString().trimmed();
        s.dte = rs["dte"].value();
        s.tpems = rs["tpems"].value().isNull() ? 0 : rs["tpems"].toInt();
        const QString ok = Maiuscula(rs["ok"].value());
        const QString processada = Maiuscula(rs["processada"].value());
        rs.Close();
        if (ok == QLatin1String("C"))
            s.estado = Estado::Cancelada;
        else if (ok == QLatin1String("D") || processada == QLatin1String("D"))
            s.estado = Estado::Denegada;
        else if (ok == QLatin1String("I") || processada == QLatin1String("I"))
            s.estado = Estado::Inutilizada;
        else if (ok == QLatin1String("S") || processada == QLatin1String("S"))
            s.estado = Estado::Autorizada;
        else {
            // Handed over in contingency, the request is signed and not transmitted: its own state.
            const auto nfe = Fora(*banco, Pedido::Nfe, s.serie, s.numero, EntregaNfeRespondida);
            if (s.status == QLatin1String("105") || (nfe && nfe->modo != 2) ||
                NaMaoDoMonitor(ChavesDoNumero(banco, s.serie, s.numero)))
                s.estado = Estado::Aguardando;
            else if (s.tpems == 2 && processada == QLatin1String("N"))
                s.estado = Estado::EmContingencia;
            else
                s.estado = Estado::EmDigitacao;
        }
    } else {
        rs.Close();
    }
    if (s.estado == Estado::SemNota || s.estado == Estado::EmDigitacao) {
        // A voiding out may void the number at any moment: nothing of its NF-e may go.
        if (Fora(*banco, Pedido::Inutilizacao, s.serie, s.numero, EntregaInutilizacaoRespondida)) {
            s.inutilizacaoFora = true;
            s.estado = Estado::Aguardando;
        }
    } else if (s.estado == Estado::Autorizada) {
        s.cancelamentoFora = Fora(*banco, Pedido::Cancelamento, s.serie, s.numero, EntregaCancelamentoRespondida)
                                 .has_value();
    }
    return s;
}

Resposta PermiteSituacao(const Situacao& s, Acao acao)
{
    if (s.inutilizacaoFora) {
        // The same voiding may go again: the authority's answer to it ends the wait.
        if (acao == Acao::Inutilizar)
            return {};
        return Nega(QStringLiteral("A inutilização do número %1/%2 foi enviada à SEFAZ e aguarda o retorno: a NF-e "
                                   "deste número não pode ser alterada nem transmitida. Aguarde o retorno, ou solicite "
                                   "a mesma inutilização novamente: a resposta da SEFAZ encerra a espera.")
                        .arg(s.serie, s.numero),
                    206);
    }
    if (acao == Acao::Cancelar && s.cancelamentoFora)
        return Nega(QStringLiteral("O cancelamento desta NF-e já foi enviado à SEFAZ e aguarda o retorno: um segundo "
                                   "pedido não é enviado. Use RECUPERAR PROTOCOLO DE CANCELAMENTO: a consulta da "
                                   "situação grava o cancelamento que a SEFAZ registrou, ou encerra a espera de um "
                                   "pedido que não chegou a ela."),
                    573);
    return Permite(s.estado, acao);
}

// The requests out that the monitor's answers filed meanwhile end (an error report, a refusal of
// this request), closed in the record before those answers may be removed (a request handed over
// again removes the earlier one's).
static void EncerraRespondidas(const db::DatabasePtr& banco, const QString& serie, const QString& numero)
{
    // The voiding's answers are read by its own owner, which records a number voided too.
    inut::RegistraResposta(banco, serie, numero, clk::Date());
    const std::pair<Pedido, bool (*)(db::Database&, const Entrega&)> tipos[] = {{Pedido::Nfe, EntregaNfeRespondida},
                                                                 {Pedido::Cancelamento, EntregaCancelamentoRespondida}};
    // An answer owed to an earlier cancellation request the monitor took goes first (it ends
    // nothing of the one out).
    if (const auto c = EntregaAberta(*banco, Pedido::Cancelamento, serie, numero); c && c->anteriores > 0)
        db::Repete(banco, [&] { cancelamento::DescartaRespostasAnteriores(*banco, serie, numero, c->chave); });
    // Inside another transaction nothing is put aside, and a request still owed earlier answers
    // reads none as its own.
    for (const auto& [tipo, respondida] : tipos)
        if (const auto e = EntregaAberta(*banco, tipo, serie, numero);
            e && (!banco->InTransaction() || e->anteriores <= 0) && respondida(*banco, *e))
            db::Repete(banco, [&] { EncerraEntregas(*banco, tipo, serie, numero, QStringLiteral("respondido")); });
}

Situacao SituacaoAtual(const db::DatabasePtr& banco, const QString& serie, const QString& numero)
{
    const QString s = serie.trimmed(), n = NfnrDaNota(*banco, serie, numero);
    RegistraDesfechoArquivado(banco, s, n);
    EncerraRespondidas(banco, s, n);
    Situacao atual = LeSituacao(banco, s, n);
    // A cancellation the authority registered after its wait was given up is the number's
    // outcome as much as its authorisation: no letter, manifest, guide or voiding is answered
    // from the authorisation alone.
    if (atual.estado == Estado::Autorizada &&
        cancelamento::RegistraCancelamentoArquivado(*banco, saida::CadastroProdutos::Atual(), atual.serie, atual.numero,
                                                    clk::Date()))
        atual = LeSituacao(banco, s, n);
    return atual;
}

namespace {

// Many cancellations recorded in one run (the answers of a month's late cancellations): the
// products' register and the order links each record uses are made once, before any transaction
// (a database is attached outside one), and every cancellation recorded on that connection while
// the run lives takes them.
struct GravacoesEmLote {
    GravacoesEmLote(db::Database& d, const saida::CadastroProdutos& c)
        : dados(d), cadastro(c), produtos(d, c), vinculos(d)
    {
        anterior = atual;
        atual = this;
    }
    ~GravacoesEmLote() { atual = anterior; }
    GravacoesEmLote(const GravacoesEmLote&) = delete;
    GravacoesEmLote& operator=(const GravacoesEmLote&) = delete;
    // The run's, for a record on that connection with that register.
    static GravacoesEmLote* Para(const db::Database& d, const saida::CadastroProdutos& c)
    {
        GravacoesEmLote* l = atual;
        return l && &l->dados == &d && l->cadastro.layout == c.layout && l->cadastro.chave == c.chave &&
                       l->cadastro.estoque == c.estoque
                   ? l
                   : nullptr;
    }

    db::Database& dados;
    const saida::CadastroProdutos cadastro;
    const saida::ProdutosDaNota produtos;
    vinculos::VinculosDaNota vinculos;

private:
    GravacoesEmLote* anterior = nullptr;
    static thread_local GravacoesEmLote* atual;
};
thread_local GravacoesEmLote* GravacoesEmLote::atual = nullptr;

// How long one transaction of a run of records lasts before it commits and the window waiting on
// the run takes a step: long enough that the commit and its journal are paid once for many
// records, short enough that the window answers and another workstation's wait stays short.
constexpr qint64 kLoteMs = 100;

}  // namespace

int RegistraDesfechosPendentes(const db::DatabasePtr& banco, QStringList* ilegiveis)
{
    int n = RegistraDesfechosArquivados(banco, ilegiveis);
    n += inut::RegistraRespostas(banco, clk::Date());
    const saida::CadastroProdutos cadastro = saida::CadastroProdutos::Atual();
    n += cancelamento::RegistraCancelamentosArquivados(*banco, cadastro, clk::Date());
    // A cancellation registered after its wait that the monitor answered in the return folder and
    // filed nowhere is the invoice's outcome as much as a filed one. Recorded in runs of a tenth of a
    // second, each committed whole (nothing is removed here: the answers stay where they are) before
    // the waiting window takes a step; a run another workstation held up is tried again whole.
    QList<Entrega> canceladas;
    for (const Entrega& e : EntregasAbertas(*banco))
        if (e.tipo == Pedido::Cancelamento && ChaveValida(e.chave))
            canceladas << e;
    if (canceladas.isEmpty() || Var.PastaRetorno.isEmpty() || banco->InTransaction()) {
        for (const Entrega& e : std::as_const(canceladas)) {
            if (!banco->InTransaction())
                fs::ProgressStep();
            bool gravado = false;
            db::Repete(banco, [&] {
                gravado = cancelamento::RegistraCancelamentoRespondido(*banco, e.serie,
                                                                       NfnrDaNota(*banco, e.serie, e.numero), e.chave);
            });
            n += gravado ? 1 : 0;
        }
        return n;
    }
    GravacoesEmLote lote(*banco, cadastro);
    // The month folders are listed once for the run, and the owner's copies of a batch's answers
    // written with one flush before its records commit.
    cancelamento::RespostasEmLote respostas;
    for (qsizetype i = 0; i < canceladas.size();) {
        qsizetype fim = i;
        int gravados = 0;
        db::Repete(banco, [&] {
            gravados = 0;
            QElapsedTimer relogio;
            relogio.start();
            respostas.NovoLote();
            db::Transaction t(banco);
            // No step inside the transaction: what the window runs at a step never meets it open.
            const fs::ProgressScope semPassos({});
            for (fim = i; fim < canceladas.size() && (fim == i || relogio.elapsed() < kLoteMs); ++fim) {
                const Entrega& e = canceladas[fim];
                gravados += cancelamento::RegistraCancelamentoRespondido(
                    *banco, e.serie, NfnrDaNota(*banco, e.serie, e.numero), e.chave, &respostas);
            }
            respostas.GuardaCopias();
            t.Commit();
        });
        n += gravados;
        for (; i < fim; ++i)
            fs::ProgressStep();  // one step per answer, once its record committed
    }
    return n;
}

Resposta PermiteNota(const db::DatabasePtr& banco, const QString& serie, const QString& numero, Acao acao)
{
    return PermiteSituacao(SituacaoAtual(banco, serie, numero), acao);
}

std::optional<NumeroNota> NumeroDaChave(const db::DatabasePtr& banco, const QString& chave)
{
    if (!ChaveValida(chave.trimmed()))
        return std::nullopt;
    GaranteTabelaChaves(*banco);
    for (const QString& k : ChavesDaNota(chave.trimmed())) {
        auto rs = banco->OpenRecordset(
            QStringLiteral("select serie, nfnr from nf_dados where Chave = ? union all "
                           "select serie, nfnr from nf_chaves where Chave = ?"),
            {k, k});
        if (!rs.Eof())
            return NumeroNota{rs["serie"].toString(), rs["nfnr"].toString()};
    }
    return std::nullopt;
}

Resposta PermiteChave(const db::DatabasePtr& banco, const QString& chave, Acao acao)
{
    const auto n = NumeroDaChave(banco, chave);
    if (!n)
        return {};
    return PermiteNota(banco, n->serie, n->numero, acao);
}

QString CondicaoEstado(Estado estado, const QString& alias)
{
    const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    const QString ok = QStringLiteral("upper(trim(coalesce(%1ok, '')))").arg(p);
    const QString proc = QStringLiteral("upper(trim(coalesce(%1processada, '')))").arg(p);
    switch (estado) {
    case Estado::Cancelada: return QStringLiteral("(%1 = 'C')").arg(ok);
    case Estado::Denegada: return QStringLiteral("(%1 = 'D' or (%1 <> 'C' and %2 = 'D'))").arg(ok, proc);
    case Estado::Inutilizada: return QStringLiteral("(%1 = 'I' or (%1 not in ('C', 'D') and %2 = 'I'))").arg(ok, proc);
    case Estado::Autorizada:
        return QStringLiteral("(%1 = 'S' or (%1 not in ('C', 'D', 'I') and %2 = 'S'))").arg(ok, proc);
    default: return QStringLiteral("(%1 not in ('S', 'C', 'D', 'I') and %2 not in ('S', 'D', 'I'))").arg(ok, proc);
    }
}

// ---- The month's package ---------------------------------------------------------------------

void GaranteIndiceEmissao(db::Database& banco)
{
    schema::EnsureShippedIndex(banco, QStringLiteral("nf_dados_dte"));
}

namespace {

// tpNF as the CFOP's first digit gives it: 1 to 3 come in, 5 to 7 go out (Convênio s/nº de 1970,
// Anexo II, as the invoice's XML is written from its items' CFOP).
QString TipoDoCfop(const QString& cfop)
{
    const QChar c = cfop.trimmed().isEmpty() ? QChar() : cfop.trimmed().at(0);
    if (c >= u'1' && c <= u'3')
        return QStringLiteral("0");
    if (c >= u'5' && c <= u'7')
        return QStringLiteral("1");
    return {};
}

}  // namespace

QList<pacote::Autorizado> AutorizadasDoMes(const db::DatabasePtr& banco, const QDate& mes)
{
    QList<pacote::Autorizado> out;
    if (!mes.isValid())
        return out;
    RegistraDesfechosPendentes(banco);
    GaranteIndiceEmissao(*banco);
    struct Linha {
        QString serie, numero, chave, tipo;
        QVariant dte;
        bool cancelada;
    };
    QList<Linha> linhas;
    {
        // Dates are ISO text, some with the time after them: the month runs to the next one's start.
        auto rs = banco->OpenRecordset(
            QStringLiteral("select serie, nfnr, Chave, dte, cfop1, %1 as cancelada from nf_dados "
                           "where dte >= ? and dte < ? and (%2 or %1) order by dte, serie, cast(nfnr as integer)")
                .arg(CondicaoEstado(Estado::Cancelada), CondicaoEstado(Estado::Autorizada)),
            {db::DateIso(pacote::InicioDoMes(mes)), db::DateIso(pacote::InicioDoMesSeguinte(mes))});
        for (; !rs.Eof(); rs.MoveNext())
            linhas.append({rs["serie"].toString().trimmed(), rs["nfnr"].toString().trimmed(),
                           rs["Chave"].toString().trimmed(), TipoDoCfop(rs["cfop1"].toString()), rs["dte"].value(),
                           rs["cancelada"].toInt() != 0});
    }
    pacote::CopiasNasPastas copias;
    for (const Linha& l : linhas) {
        // A paper invoice has no key and nothing for the package.
        if (!ChaveValida(l.chave))
            continue;
        pacote::Autorizado a{l.serie, l.numero, l.chave, {}, false, l.tipo};
        const QStringList meses = MesesDaNota(l.dte, l.chave);
        for (const QString& m : meses)
            if (a.arquivo = copias.Caminho(ArquivoAutorizado(m, l.chave)); !a.arquivo.isEmpty())
                break;
        out << a;
        if (!l.cancelada)
            continue;
        // Filed: it goes with the files of the month folder it was filed under. Else the owner's
        // copy of the whole event goes in its place, or the event is named as lacking its file.
        if (const auto evento = copias.EventoDoPacote(l.chave, cancelamento::NomeEventoGuardado(l.chave),
                                                      QDate::fromString(l.dte.toString().left(10), Qt::ISODate), true,
                                                      {l.chave + QStringLiteral("-procCancNFe.xml")})) {
            a.arquivo = *evento;
            a.cancelamento = true;
            out << a;
        }
    }
    return out;
}

// ---- Protocols --------------------------------------------------------------------------------

std::optional<Protocolo> LeProtocolo(const QByteArray& xml, const QStringList& chaves, const QString& elementoChave)
{
    if (xml.trimmed().isEmpty())
        return std::nullopt;
    xml::Document doc;
    if (!doc.LoadUtf8(xml))
        return std::nullopt;  // cut short, or no XML at all
    static const QRegularExpression codigo(QStringLiteral("^\\d{3}$"));
    for (const xml::Node& prot : doc.SelectNodes(QStringLiteral("//infProt"))) {
        const QString chave = prot.child(elementoChave).text().trimmed();
        if (!ChaveValida(chave) || !chaves.contains(chave))
            continue;
        const QString st = prot.child(QStringLiteral("cStat")).text().trimmed();
        if (!codigo.match(st).hasMatch())
            continue;
        Protocolo p;
        p.chave = chave;
        p.status = st;
        p.tpAmb = prot.child(QStringLiteral("tpAmb")).text().trimmed();
        p.digVal = prot.child(QStringLiteral("digVal")).text().trimmed();
        p.nProt = prot.child(QStringLiteral("nProt")).text().trimmed();
        p.dhRecbto = prot.child(QStringLiteral("dhRecbto")).text().trimmed();
        return p;
    }
    return std::nullopt;
}

std::optional<bool> ProtocoloDoPedido(const Protocolo& p, const QString& digestoPedido)
{
    if (p.digVal.isEmpty() || digestoPedido.trimmed().isEmpty())
        return std::nullopt;
    return p.digVal == digestoPedido.trimmed();
}

std::optional<Protocolo> LeProtocoloArquivado(const QString& caminho, const QStringList& chaves,
                                              const QString& elementoChave)
{
    if (caminho.isEmpty() || !fs::FileExists(caminho))
        return std::nullopt;
    const auto bytes = LeRespostaInteira(caminho);
    if (!bytes)
        return std::nullopt;
    auto p = LeProtocolo(*bytes, chaves, elementoChave);
    if (p)
        p->arquivo = QFileInfo(fs::Resolve(caminho)).fileName();
    return p;
}

// The company's environment: as loaded at the start, else as its settings file says now.
static QString AmbienteDaEmpresa()
{
    QString a = Var.Ambiente.trimmed().left(1);
    if (a.isEmpty() && !Var.PastaDados.isEmpty())
        if (const auto linha = settings::FirstLine(Var.PastaDados, QStringLiteral("ambiente.ini")))
            a = linha->trimmed().left(1);
    return a;
}

QString RecusaProtocolo(db::Database& banco, const Protocolo& p)
{
    if (QString recusa = RecusaEmpresa(banco, p.chave, p.tpAmb); !recusa.isEmpty())
        return recusa;
    if (!p.autorizada() && !p.denegada())
        return QStringLiteral("a SEFAZ não autorizou nem denegou a NF-e (status %1).").arg(p.status);
    return {};
}

QString RecusaEmpresa(db::Database& banco, const QString& chave, const QString& tpAmb)
{
    if (!ChaveValida(chave))
        return QStringLiteral("a resposta não traz uma chave de acesso válida.");
    const QString cnpj =
        text::DocumentoSemMascara(banco.Scalar(QStringLiteral("select cpf from empresa")).toString());
    if (cnpj.isEmpty())
        return QStringLiteral("os dados da empresa emitente não estão cadastrados.");
    if (chave.mid(6, 14) != cnpj.rightJustified(14, u'0'))
        return QStringLiteral("a chave %1 não é de uma NF-e emitida pela empresa (CNPJ/CPF %2).").arg(chave, cnpj);
    const QString ambiente = AmbienteDaEmpresa();
    if (ambiente.isEmpty())
        return QStringLiteral("o ambiente da NF-e não está configurado (ambiente.ini na pasta de dados).");
    if (tpAmb != ambiente)
        return QStringLiteral("a resposta é do ambiente de %1 e a empresa emite em %2.")
            .arg(tpAmb == QLatin1String("1") ? QStringLiteral("produção") : QStringLiteral("homologação"),
                 ambiente == QLatin1String("1") ? QStringLiteral("produção") : QStringLiteral("homologação"));
    return {};
}

// ---- Recorders ------------------------------------------------------------------------------

// The name of the authorised XML the monitor filed for the key, in one of the months.
static QString NomeAutorizado(const QStringList& meses, const QString& chave)
{
    if (Var.PastaAutorizados.isEmpty())
        return {};
    for (const QString& mes : meses)
        if (fs::FileExists(ArquivoAutorizado(mes, chave)))
            return QFileInfo(fs::Resolve(ArquivoAutorizado(mes, chave))).fileName();
    return {};
}

static Registro GravaUmaVez(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                            const Protocolo& p, const std::optional<Cliente>& cliente)
{
    Registro r;
    r.protocolo = p;
    const bool autorizada = p.autorizada();
    const QString idnf = autorizada ? NomeAutorizado(MesesDoNumero(banco, serie, numero), p.chave) : QString();
    // A denial gives back the stock the items took: the register is attached before the
    // transaction, which cannot attach a file.
    const auto cadastro = saida::CadastroProdutos::Atual();
    // The request the protocol answers, told by the digest it echoes. One whose wait was ended
    // before (the authority did not hold the key then, a report was taken for its refusal) is
    // what the authority holds now: the invoice goes back to what that request was written from,
    // its stock with it.
    GaranteTabelaEntregas(*banco);
    GaranteTabelaAvisos(*banco);
    const auto respondida = EntregaDoDigesto(*banco, serie, numero, p.digVal);
    const bool tardia = respondida && !respondida->desfecho.isEmpty();
    std::optional<saida::ProdutosDaNota> produtos;
    std::optional<vinculos::VinculosDaNota> vinculos;  // the requisitions and orders it took
    if (!autorizada || tardia)
        produtos.emplace(*banco, cadastro);
    if (!autorizada)
        vinculos.emplace(*banco);
    // An authorised request put back takes the cooperative's requisitions it loaded back too (a
    // denial lets all of them go); its database is attached before the transaction.
    std::optional<importacoes::CooperativaAnexa> cooperativa;
    if (tardia && autorizada)
        cooperativa.emplace(*banco);
    db::Transaction t(banco);
    QVariant linha, cdcli;
    QString nmcli, chaveAntes;
    {
        auto nota = banco->OpenRecordset(
            QStringLiteral("select rowid as rid, cdcli, nmcli, Chave from nf_dados where nfnr = ? and serie = ? "
                           "order by rowid limit 1"),
            {numero, serie});
        if (nota.Eof()) {
            r.recusa = QStringLiteral("a nota fiscal não foi encontrada.");
            return r;  // nothing to record: the numbering row is left as it is too
        }
        r.notaEncontrada = true;
        linha = nota["rid"].value();
        cdcli = cliente ? cliente->cdcli : nota["cdcli"].value();
        nmcli = cliente ? cliente->nmcli : nota["nmcli"].toString();
        chaveAntes = nota["Chave"].toString().trimmed();
    }
    // Only an unsettled invoice takes an outcome: recorded twice (another workstation, a list
    // loaded before), the second finds it settled and writes nothing, gives nothing back.
    const int marcadas = banco->Execute(
        QStringLiteral("update nf_dados set processada = 'S', ok = ?, st = ?, idnf = ? where rowid = ? and "
                       "upper(trim(coalesce(ok, ''))) not in ('S', 'D', 'C', 'I') and "
                       "upper(trim(coalesce(processada, ''))) not in ('S', 'D', 'I')"),
        {autorizada ? QStringLiteral("S") : QStringLiteral("D"), p.status.left(3), idnf.left(100), linha});
    if (marcadas != 1) {
        r.estado = LeSituacao(banco, serie, numero).estado;
        return r;
    }
    // The invoice follows the key its answer names (its contingency twin, an earlier key).
    if (p.chave != chaveAntes)
        banco->Execute(QStringLiteral("update nf_dados set Chave = ? where rowid = ?"), {p.chave, linha});
    QStringList avisos;
    if (tardia) {
        // What the items written since took is given back, the answered request's items take theirs.
        saida::DevolveEstoqueDaNota(*banco, cadastro, *produtos, serie, numero);
        bool itens = false;
        const auto desfeito = RepoeCopiaEntrega(*banco, *respondida, serie, numero, &itens,
                                                  cooperativa ? cooperativa->esquema() : QString());
        saida::RetomaEstoqueDaNota(*banco, cadastro, *produtos, serie, numero);
        if (!desfeito)
            avisos << QStringLiteral("A nota fiscal gravada pode não ser a que a SEFAZ respondeu (o envio não guardou "
                                     "a nota como foi escrita): confira-a com o XML da SEFAZ.");
        else if (!desfeito->isEmpty())
            avisos << QStringLiteral("A nota fiscal voltou a ser a do envio respondido; foi desfeito o que foi gravado "
                                     "depois dele:") +
                          QStringLiteral("\r\n- ") + desfeito->join(QStringLiteral("\r\n- ")) +
                          (itens ? QStringLiteral("\r\n- o estoque voltou a ser o dos itens do envio respondido.")
                                 : QString());
        // The numbering row names the customer of the document answered, not the one keyed since.
        auto nota = banco->OpenRecordset(QStringLiteral("select cdcli, nmcli from nf_dados where rowid = ?"), {linha});
        if (!nota.Eof()) {
            cdcli = nota["cdcli"].value();
            nmcli = nota["nmcli"].toString();
        }
    }
    if (!autorizada) {
        saida::DevolveEstoqueDaNota(*banco, cadastro, *produtos, serie, numero);
        vinculos->LiberaNota(serie, numero);
    }
    const QString desfecho = (autorizada ? QStringLiteral("autorizada ") : QStringLiteral("denegada ")) + p.status;
    if (respondida) {
        EncerraEntrega(*banco, respondida->id,
                       tardia ? desfecho + QStringLiteral(" (antes: ") + respondida->desfecho + QStringLiteral(")")
                              : desfecho);
        // Any other request of the number still out is one the authority refuses: the same key
        // as a duplicate (204), or as denied (205); another key of the number as a duplicate
        // with a different key (539).
        for (const Entrega& outra : EntregasAbertas(*banco, Pedido::Nfe, serie, numero)) {
            const bool mesma = outra.chave == p.chave;
            const int regra = !mesma ? 539 : autorizada ? 204 : 205;
            EncerraEntrega(*banco, outra.id, QStringLiteral("SEFAZ: rejeição %1 (o número já foi %2)")
                                                 .arg(regra)
                                                 .arg(autorizada ? QStringLiteral("autorizado") : QStringLiteral("denegado")));
            avisos << QStringLiteral("O envio %1da chave %2, que aguardava o retorno, será rejeitado pela SEFAZ (rejeição "
                                     "%3: %4): a espera dele foi encerrada.")
                          .arg(outra.modo == 2 ? QStringLiteral("em contingência ") : QString(), outra.chave)
                          .arg(regra)
                          .arg(regra == 539 ? QStringLiteral("duplicidade de NF-e com diferença na chave de acesso")
                               : regra == 204 ? QStringLiteral("duplicidade de NF-e")
                                              : QStringLiteral("NF-e denegada na base de dados da SEFAZ"));
        }
    } else {
        EncerraEntregas(*banco, Pedido::Nfe, serie, numero, desfecho);
    }
    EsqueceCopiasEntregas(*banco, serie, numero);
    if (!avisos.isEmpty()) {
        const QString inicio =
            tardia ? QStringLiteral("NF-e %1 série %2 (chave %3): a SEFAZ %4 o envio de %5, cuja espera tinha sido "
                                    "encerrada (%6).")
                         .arg(numero, serie, p.chave, autorizada ? QStringLiteral("autorizou") : QStringLiteral("denegou"),
                              respondida->entregue, respondida->desfecho)
                   : QStringLiteral("NF-e %1 série %2 (chave %3) %4 pela SEFAZ.")
                         .arg(numero, serie, p.chave,
                              autorizada ? QStringLiteral("autorizada") : QStringLiteral("denegada"));
        r.aviso = (QStringList{inicio} + avisos).join(QStringLiteral("\r\n"));
        banco->Execute(QStringLiteral("insert into nf_avisos (serie, nfnr, Chave, texto, gravado) values (?, ?, ?, ?, ?)"),
                       {serie, numero, p.chave, r.aviso, db::DateTimeIso(clk::Now())});
    }
    auto controle = banco->OpenRecordset(QStringLiteral("select * from nf_controle where serie = ? and nfnr = ?"),
                                         {serie, NumeroGravado(numero)});
    if (!controle.Eof()) {
        r.controleEncontrado = true;
        controle.Edit();
        controle["cdcli"] = cdcli;
        controle["nmcli"] = autorizada ? nmcli.left(40) : QStringLiteral("DENEGADA");
        controle["ok"] = "S";
        controle.Update();
    }
    controle.Close();
    t.Commit();
    r.gravado = true;
    r.estado = autorizada ? Estado::Autorizada : Estado::Denegada;
    return r;
}

// The authority's protocol as it wrote it, in the NF-e's protocol element: what the owner keeps of
// an answer that authorised an invoice.
static QByteArray ProtocoloGuardado(const Protocolo& p)
{
    auto campo = [](const char* nome, const QString& valor) {
        return valor.isEmpty() ? QByteArray()
                               : QByteArray("<") + nome + '>' + valor.toHtmlEscaped().toUtf8() + "</" + nome + '>';
    };
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><protNFe versao=\"4.00\" "
                      "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infProt>") +
           campo("tpAmb", p.tpAmb) + campo("chNFe", p.chave) + campo("dhRecbto", p.dhRecbto) + campo("nProt", p.nProt) +
           campo("digVal", p.digVal) + campo("cStat", p.status) + QByteArray("</infProt></protNFe>\r\n");
}

static Registro Grava(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                      const std::optional<Protocolo>& lido, const std::optional<Cliente>& cliente)
{
    GaranteTabelaChaves(*banco);
    const QString s = serie.trimmed(), n = NfnrDaNota(*banco, serie, numero);
    Registro r;
    if (!lido) {
        r.recusa = QStringLiteral("o arquivo não traz a autorização nem a denegação de uma chave desta NF-e "
                                  "(vazio, incompleto, de outra chave ou de uma rejeição).");
        r.estado = LeSituacao(banco, s, n).estado;
        r.notaEncontrada = r.estado != Estado::SemNota;
        return r;
    }
    r.protocolo = lido;
    r.recusa = RecusaProtocolo(*banco, *lido);
    if (!r.recusa.isEmpty()) {
        r.estado = LeSituacao(banco, s, n).estado;
        r.notaEncontrada = r.estado != Estado::SemNota;
        return r;
    }
    // Another workstation's short writes may keep the file a while: the record is tried again whole.
    Registro gravado = db::Repete(banco, [&] { return GravaUmaVez(banco, s, n, *lido, cliente); });
    // Authorised by an answer (a result, a status query) and not by the filed copy, the invoice
    // keeps the protocol: the monitor may file no copy, and remove its answer later.
    if (gravado.gravado && lido->autorizada() && !lido->nProt.isEmpty() &&
        !lido->arquivo.endsWith(QStringLiteral("-procNFe.xml"), Qt::CaseInsensitive))
        GuardaRespostaAutorizadora(ProtocoloGuardado(*lido), lido->chave);
    return gravado;
}

Registro RegistraProtocolo(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                           const QString& arquivo, const std::optional<Cliente>& cliente)
{
    return Grava(banco, serie, numero, LeProtocoloArquivado(arquivo, ChavesDoNumero(banco, serie, numero)), cliente);
}

Registro RegistraProtocoloLido(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                               const QByteArray& xml, const QString& nomeArquivo, const std::optional<Cliente>& cliente,
                               const QString& digestoPedido)
{
    auto p = LeProtocolo(xml, ChavesDoNumero(banco, serie, numero));
    if (p)
        p->arquivo = nomeArquivo;
    if (p && ProtocoloDoPedido(*p, digestoPedido) == false) {
        Registro r;
        r.protocolo = p;
        r.recusa = QStringLiteral("a resposta é de um envio anterior desta chave, não do último enviado.");
        r.estado = LeSituacao(banco, serie.trimmed(), NfnrDaNota(*banco, serie, numero)).estado;
        r.notaEncontrada = r.estado != Estado::SemNota;
        return r;
    }
    return Grava(banco, serie, numero, p, cliente);
}

// What earlier requests of the key left in the return folder as a request of it is handed over:
// each file whole read (lidas), one still being written left for the request's wait. Error reports
// and results of the key are each an earlier request's answer (respostas), whose text (its start,
// textos) is kept for the clerk before it goes; batch numbers and receipts only lead to them. An
// authorisation or denial is the owner's to record (RegistraDesfechoArquivado), and another key's
// result under a batch number given again that key's: both stay. An answer written anew as it was
// read is left for the wait.
static NaEntrega RespostasNaEntregaNfe(const QString& chave, QList<RespostaVista>& lidas, QStringList& respostas,
                                       QList<QByteArray>& textos)
{
    for (const RespostaVista& v : RespostasInteiras(RespostasEmissao(chave))) {
        const QString& r = v.caminho;
        QByteArray inicio;
        const bool resultado = r.endsWith(QStringLiteral("-pro-rec.xml"), Qt::CaseInsensitive);
        if (resultado) {
            const auto inteira = LeRespostaInteira(r);
            const QByteArray texto = inteira.value_or(QByteArray());
            const auto p = LeProtocolo(texto, ChavesDaNota(chave));
            if (p ? (p->autorizada() || p->denegada()) : texto.contains("infProt"))
                continue;
            // One past any answer's size is read for what is shown of it only.
            if (inteira)
                inicio = texto.left(kBytesMostrados);
            else if (const auto lido = LeInicioDoRelatorio(r))
                inicio = lido->texto;
        } else if (r.endsWith(QStringLiteral("-nfe.err"), Qt::CaseInsensitive)) {
            const auto lido = LeInicioDoRelatorio(r);
            if (!lido)
                continue;
            inicio = lido->texto;
        }
        if (!AindaComoVista(v))
            continue;
        if (resultado || !inicio.isEmpty()) {
            respostas << r;
            textos << inicio;
        }
        lidas << v;
    }
    return PastasNaEntrega(ArquivoPedidoNfe(chave), respostas);
}

std::optional<MarcasEntrega> RegistraEntrega(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                                             int tpems, const QString& chave, QString* recusa, bool recuperacao,
                                             const QString& digesto)
{
    MarcasEntrega m;
    m.serie = serie.trimmed();
    m.numero = NfnrDaNota(*banco, m.serie, numero);
    m.chave = chave.trimmed();
    GaranteTabelaChaves(*banco);
    // The cooperative's requisitions the invoice loaded are kept with its copy: attached before
    // the transaction, which cannot attach a file.
    const importacoes::CooperativaAnexa cooperativa(*banco);
    // Read before the lock is taken: every one of them is an earlier request's, this one is not
    // written yet.
    const NaEntrega na = RespostasNaEntregaNfe(m.chave, m.lidas, m.respostas, m.textos);
    return db::Repete(banco, [&]() -> std::optional<MarcasEntrega> {
        db::Transaction t(banco);
        auto antes = banco->OpenRecordset(
            QStringLiteral("select tpems, processada, Chave from nf_dados where serie = ? and nfnr = ?"), {m.serie, m.numero});
        if (antes.Eof())
            return std::nullopt;
        // Under the write lock: what another workstation recorded since the caller asked counts.
        const Situacao s = LeSituacao(banco, m.serie, m.numero);
        const Resposta r = recuperacao && s.estado == Estado::Aguardando && !s.inutilizacaoFora
                               ? Resposta{}
                               : PermiteSituacao(s, s.estado == Estado::EmContingencia ? Acao::Reenviar : Acao::Enviar);
        if (!r) {
            if (recusa)
                *recusa = r.recusa;
            return std::nullopt;
        }
        m.tpems = antes["tpems"].value();
        m.processada = antes["processada"].value();
        m.chaveAntes = antes["Chave"].toString().trimmed();
        antes.Close();
        banco->Execute(QStringLiteral("update nf_dados set tpems = ?, processada = 'N' where serie = ? and nfnr = ?"),
                       {tpems, m.serie, m.numero});
        if (ChaveValida(m.chave) && m.chave != m.chaveAntes)
            banco->Execute(QStringLiteral("update nf_dados set Chave = ? where serie = ? and nfnr = ?"),
                           {m.chave, m.serie, m.numero});
        // The owner's own record of the hand-over, with its marks: the request is out until it is
        // answered, whatever the monitor does with its file. The retrieval of a request in
        // processing hands the same request over again: its record stays.
        m.cobradas = 0;
        if (!(recuperacao && EntregaAberta(*banco, Pedido::Nfe, m.serie, m.numero))) {
            // Every answer still owed under the key first; then those lying here are charged to
            // them, in this transaction, before any of them goes (RetiraRespostasLidas).
            NaEntrega todas = na;
            todas.respostas = 0;
            m.entrega = RegistraPedidoEntregue(*banco, Pedido::Nfe, m.serie, m.numero, m.chave, 0, tpems, &m.encerradas,
                                               todas);
            const int devidas =
                banco->Scalar(QStringLiteral("select anteriores from nf_entregas where rowid = ?"), {m.entrega}).toInt();
            m.cobradas = devidas - DevidasDepoisDaEntrega(devidas, na);
            if (m.cobradas > 0)
                banco->Execute(QStringLiteral("update nf_entregas set anteriores = ? where rowid = ?"),
                               {devidas - m.cobradas, m.entrega});
            // The invoice as the request is written from it: should the authority answer it
            // after its wait is ended and the invoice changed, it is put back to this.
            if (const auto e = EntregaAberta(*banco, Pedido::Nfe, m.serie, m.numero))
                GuardaCopiaEntrega(*banco, *e, m.serie, m.numero, cooperativa.esquema());
            m.registrada = true;
        }
        // Each answer lying goes with its text kept, committed with its charge, for the request's
        // wait to show once as the earlier request's it names (the same request handed over again
        // on a retrieval keeps them with itself, given to neither).
        const auto aberta = EntregaAberta(*banco, Pedido::Nfe, m.serie, m.numero);
        for (qsizetype i = 0; aberta && i < m.respostas.size(); ++i)
            for (const RespostaVista& v : m.lidas)
                if (v.caminho == m.respostas[i])
                    GuardaRespostaIncerta(*banco, QStringLiteral("nf_entregas"),
                                          DonoDaRespostaNaEntrega(*banco, m.chave, aberta->id, m.textos.value(i)), v,
                                          m.textos.value(i));
        GuardaDigestoEntrega(*banco, m.chave, digesto);
        t.Commit();
        return m;
    });
}

void GaranteTabelaAvisos(db::Database& banco)
{
    // Asked before every action: the statements are built once, each file asked for the table.
    static const QStringList correcao = [] {
        const QString arquivo = QStringLiteral("dados.mdb");
        return QStringList{schema::Statement(arquivo, QStringLiteral("CREATE TABLE nf_avisos")),
                           schema::Statement(arquivo, QStringLiteral("CREATE INDEX nf_avisos_mostrado"))};
    }();
    banco.EnsureSchema(QStringLiteral("select serie, nfnr, Chave, texto, gravado, mostrado from nf_avisos where 0 = 1"),
                       correcao);
}

void AvisaRespostaSemDia(db::Database& banco, const QString& documento, const QString& evento, const QString& serie,
                         const QString& numero, const QString& chave, const QString& caminho)
{
    AvisaUmaVez(banco, serie, numero, chave,
                QStringLiteral("%1 %2 série %3 (chave %4): a resposta da SEFAZ que registra o %5 (%6) não traz o dia "
                               "do registro. Nada foi gravado por ela: consulte a situação do %1, que grava o %5 pelo "
                               "registro da SEFAZ.")
                    .arg(documento, numero.trimmed(), serie.trimmed(), chave.trimmed(), evento,
                         QFileInfo(caminho).fileName()));
}

void AvisaUmaVez(db::Database& banco, const QString& serie, const QString& numero, const QString& chave,
                 const QString& texto)
{
    const QString k = chave.trimmed();
    if (k.isEmpty())
        return;  // an empty key names no document
    GaranteTabelaAvisos(banco);
    schema::EnsureShippedIndex(banco, QStringLiteral("nf_avisos_chave"));
    banco.Execute(QStringLiteral("insert into nf_avisos (serie, nfnr, Chave, texto, gravado) select ?, ?, ?, ?, ? "
                                 "where not exists (select 1 from nf_avisos where Chave = ? and texto = ?)"),
                  {serie.trimmed(), numero.trimmed(), k, texto, db::DateTimeIso(clk::Now()), k, texto});
}

QStringList AvisosNaoMostrados(const db::DatabasePtr& banco)
{
    GaranteTabelaAvisos(*banco);
    // Asked before every action: with nothing to tell, dados.mdb is only read, never locked.
    if (banco->Scalar(QStringLiteral("select count(*) from nf_avisos where mostrado is null")).toInt() == 0)
        return {};
    return db::Repete(banco, [&] {
        db::Transaction t(banco);
        QStringList avisos;
        QVariantList linhas;
        {
            auto rs = banco->OpenRecordset(
                QStringLiteral("select rowid as rid, texto from nf_avisos where mostrado is null order by rowid"));
            for (; !rs.Eof(); rs.MoveNext()) {
                avisos << rs["texto"].toString();
                linhas << rs["rid"].value();
            }
        }
        for (const QVariant& l : linhas)
            banco->Execute(QStringLiteral("update nf_avisos set mostrado = ? where rowid = ?"),
                           {db::DateTimeIso(clk::Now()), l});
        t.Commit();
        return avisos;
    });
}

void DesfazEntrega(const db::DatabasePtr& banco, const MarcasEntrega& m)
{
    db::Repete(banco, [&] {
        db::Transaction t(banco);
        banco->Execute(QStringLiteral("update nf_dados set tpems = ?, processada = ?, Chave = ? where serie = ? and nfnr = ?"),
                       {m.tpems, m.processada, m.chaveAntes, m.serie, m.numero});
        // The record goes with the copy kept under it; the requests it closed are out again.
        if (m.registrada)
            DesfazPedidoEntregue(*banco, m.entrega, m.encerradas);
        t.Commit();
    });
}

QStringList RetiraRespostasLidas(const db::DatabasePtr& banco, const MarcasEntrega& m)
{
    QStringList ficaram;
    QList<RespostaVista> ficaramRespostas;
    for (const RespostaVista& v : m.lidas) {
        // Gone already, or written again since it was read: a new answer, for the wait.
        if (!AindaComoVista(v) || fs::DeleteFile(fs::Resolve(v.caminho)))
            continue;
        ficaram << v.caminho;
        if (m.respostas.contains(v.caminho))
            ficaramRespostas << v;
    }
    const int devolvidas = std::min(int(ficaramRespostas.size()), m.cobradas);
    if (!ficaramRespostas.isEmpty())
        db::Repete(banco, [&] {
            db::Transaction t(banco);
            if (devolvidas > 0 && m.registrada)
                banco->Execute(
                    QStringLiteral("update nf_entregas set anteriores = coalesce(anteriores, 0) + ? where rowid = ?"),
                    {devolvidas, m.entrega});
            // Its text kept goes too: the wait reads the answer, and shows it as it judges it.
            for (const RespostaVista& v : ficaramRespostas)
                EsqueceCobranca(*banco, v);
            t.Commit();
        });
    // The numbers kept for the key lead to the earlier requests' receipts and results: forgotten
    // once none of those is left.
    if (RespostasEmissao(m.chave).isEmpty())
        EsqueceNumerosLidos(m.chave);
    return ficaram;
}

bool PoeDeLadoRelatorioAnterior(const db::DatabasePtr& banco, const Entrega& e, const DonoDoRelatorio& d,
                                const RespostaVista& lido, const QByteArray& texto)
{
    bool cobrada = false;
    // By the one rule: a reader stopped between the charge and the removal finds it charged; a
    // report written anew under the name meanwhile is another answer, left for the wait.
    const Retirada r = RetiraRespostaLida(*banco, lido, [&](db::Database& b) {
        cobrada = DescontaRespostaAnterior(b, e);
        // The request it names has its own answer read: it is owed nothing more.
        if (d.anterior && SemRespostaLida(d.anterior->desfecho))
            EncerraEntrega(b, d.anterior->id, QStringLiteral("erro do monitor (lido no envio seguinte)"));
        if (!texto.isEmpty())
            GuardaRespostaIncerta(b, QStringLiteral("nf_entregas"),
                                  d.anterior ? d.anterior->id : DonoDaRespostaNaEntrega(b, e.chave, e.id, texto), lido,
                                  texto, true);
        return true;
    });
    if (r != Retirada::NaoApagada)
        return true;
    // Still there: its charge given back, so that the next reading judges it as this one did.
    db::Repete(banco, [&] {
        db::Transaction t(banco);
        if (cobrada)
            banco->Execute(QStringLiteral("update nf_entregas set anteriores = anteriores + 1, descontadas = "
                                          "descontadas - 1 where rowid = ?"),
                           {e.id});
        EsqueceCobranca(*banco, lido);
        t.Commit();
    });
    return false;
}

static GravacaoCancelamento CancelamentoGravaUmaVez(db::Database& dados, const saida::CadastroProdutos& cadastro,
                                                    const CopiaCancelada& c, const QDate& hoje)
{
    GravacaoCancelamento g;
    // A run of records made its register and links once; one record alone makes its own.
    GravacoesEmLote* lote = GravacoesEmLote::Para(dados, cadastro);
    std::optional<saida::ProdutosDaNota> proprios;
    std::optional<vinculos::VinculosDaNota> proprio;
    const saida::ProdutosDaNota& produtos = lote ? lote->produtos : proprios.emplace(dados, cadastro);
    vinculos::VinculosDaNota& vinculos = lote ? lote->vinculos : proprio.emplace(dados);
    db::Transaction t(dados.shared_from_this());

    const QVariant linha = dados.Scalar(
        QStringLiteral("select rowid from nf_dados where nfnr = ? and serie = ? order by rowid limit 1"),
        {c.nfnr, c.serie});
    if (!linha.isValid() || linha.isNull())
        return g;
    const int marcadas = dados.Execute(
        QStringLiteral("update nf_dados set motivo = ?, ok = 'C' where rowid = ? and upper(trim(coalesce(ok, ''))) <> 'C'"),
        {c.motivo.left(50), linha});
    if (marcadas != 1) {
        g.registro = Cancelamento::JaCancelada;  // another confirmation came first
        return g;
    }

    g.semProduto = saida::DevolveEstoqueDaNota(dados, cadastro, produtos, c.serie, c.nfnr);
    vinculos.LiberaNota(c.serie, c.nfnr);
    EncerraEntregas(dados, Pedido::Cancelamento, c.serie, c.nfnr, QStringLiteral("cancelamento registrado"));

    const QString dte = db::DateIso(c.dte);
    dados.Execute(QStringLiteral("insert into nf_cancelada (serie, nfnr, motivo, dtc, dte, dts, hrs, natop, cfop, "
                                 "tipop, cdcli, nmcli, cpf, RG, rua, nr, complemento, bairro, cidade, uf, cep, fone) "
                                 "values (?, ?, ?, ?, ?, ?, '', '', '', '', ?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?)"),
                  {c.serie, c.nfnr, c.motivo.left(50), db::DateIso(hoje), dte.isEmpty() ? QVariant() : dte,
                   dte.isEmpty() ? QVariant() : dte,
                   c.cdcli.trimmed().isEmpty() ? QVariant() : QVariant(c.cdcli.trimmed()), c.nmcli, c.cpf, c.rg, c.rua, c.nr, c.bairro,
                   c.cidade, c.uf, c.cep, c.fone});
    t.Commit();
    g.registro = Cancelamento::Gravado;
    return g;
}

GravacaoCancelamento RegistraCancelamento(db::Database& dados, const saida::CadastroProdutos& cadastro,
                                          const CopiaCancelada& c, const QDate& dia)
{
    // Another workstation's short writes may keep the file a while: the whole record is tried
    // again, from the reading of the invoice on.
    return db::Repete(dados.shared_from_this(), [&] { return CancelamentoGravaUmaVez(dados, cadastro, c, dia); });
}

qint64 AbreNumero(const db::DatabasePtr& banco, const saida::NovoNumero& d)
{
    // A voided number is never taken for a new invoice.
    db::Repete(banco, [&] {
        db::Transaction t(banco);
        inut::FechaProximosInutilizados(*banco, d.serie);
        t.Commit();
    });
    return saida::TomaNumeroCaixa(banco, saida::kCaixaNotas, d.serie, [&d](db::Recordset& rs) {
        rs["dte"] = db::DateIso(d.dte);
        rs["cdcli"] = 0;
        if (!d.nmcli.isNull())
            rs["nmcli"] = d.nmcli;
        if (!d.operador.isNull())
            rs["operador"] = d.operador;
        rs["hora"] = d.hora.toString(QStringLiteral("HH:mm:ss"));
        rs["ok"] = "N";
        rs["tipo"] = d.tipo;
        rs["estacao"] = estacao::Processo();
    });
}

void MarcaNumero(db::Database& banco, const QString& serie, const QString& numero, const QString& texto)
{
    banco.Execute(QStringLiteral("update nf_controle set nmcli = ? where serie = ? and nfnr = ? and ok = 'N'"),
                  {texto, serie.trimmed(), numero.trimmed()});
}


QString RegistraDigitacao(const db::DatabasePtr& banco, const QString& serie, const QString& numero)
{
    const Situacao s = LeSituacao(banco, serie, numero);
    if (!NotaEmPapel(banco, serie, numero)) {
        if (const auto r = PermiteSituacao(s, Acao::Editar); !r) {
            const QString aviso = AvisoNfIniIlegivel();
            return aviso.isEmpty() ? r.recusa : r.recusa + QStringLiteral("\r\n") + aviso;
        }
        // A number given up where the state no longer voids numbers stays a gap: an invoice keyed
        // on it would be sent on a number the fiscal files declare as never used.
        if (inut::NumeroNaoUtilizado(*banco, s.serie, s.numero) ||
            inut::NumeroNaoUtilizado(*banco, serie.trimmed(), numero.trimmed()))
            return inut::Permite(inut::Situacao::NaoUtilizado, inut::Acao::Solicitar, serie.trimmed(), numero.trimmed());
    }
    // The row the writers open by the number as typed, without leading zeros.
    const QString n = NumeroGravado(numero);
    const QVariant linha = banco->Scalar(
        QStringLiteral("select rowid from nf_dados where serie = ? and nfnr = ? order by rowid limit 1"), {s.serie, n});
    if (!linha.isValid() || linha.isNull())
        banco->Execute(QStringLiteral("insert into nf_dados (serie, nfnr, ok) values (?, ?, 'N')"), {s.serie, n});
    else
        banco->Execute(QStringLiteral("update nf_dados set ok = 'N' where rowid = ?"), {linha});
    return {};
}

QString RegistraConfirmacaoManual(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                                  Confirmada qual)
{
    // An answer the monitor filed meanwhile is recorded first: it, not the clerk, settles the number.
    if (!NotaEmPapel(banco, serie, numero))
        if (const auto r = PermiteNota(banco, serie, numero, Acao::Editar); !r)
            return r.recusa;
    return db::Repete(banco, [&]() -> QString {
        db::Transaction t(banco);
        // Read again under the write lock: another workstation may have handed it over or recorded it.
        const Situacao s = LeSituacao(banco, serie, numero);
        if (!NotaEmPapel(banco, serie, numero))
            if (const auto r = PermiteSituacao(s, Acao::Editar); !r)
                return r.recusa;
        if (qual == Confirmada::Numeracao)
            banco->Execute(QStringLiteral("update nf_controle set ok = 'S' where rowid = (select rowid from nf_controle "
                                          "where serie = ? and nfnr = ? order by rowid limit 1)"),
                           {serie.trimmed(), numero.trimmed()});
        else
            banco->Execute(QStringLiteral("update nf_dados set ok = 'S' where rowid = (select rowid from nf_dados "
                                          "where serie = ? and nfnr = ? order by rowid limit 1)"),
                           {s.serie, s.numero});
        t.Commit();
        return {};
    });
}

QString RegistraNotaSemNfe(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                           const Cliente& cliente)
{
    // An NF-e the authority answered is never made a paper invoice over its outcome.
    if (!NotaEmPapel(banco, serie, numero)) {
        const QString aviso = AvisoNfIniIlegivel();
        const QString recusa = QStringLiteral("A NF-e %1/%2 não é uma nota fiscal em papel: nada foi alterado.")
                                   .arg(serie.trimmed(), numero.trimmed());
        return aviso.isEmpty() ? recusa : recusa + QStringLiteral("\r\n") + aviso;
    }
    banco->Execute(QStringLiteral("update nf_dados set ok = 'S', processada = 'S', tpems = 1, finemis = 1, "
                                  "Chave = 'NT' where rowid = (select rowid from nf_dados where nfnr = ? and "
                                  "serie = ? order by rowid limit 1)"),
                   {numero, serie});
    banco->Execute(QStringLiteral("update nf_controle set cdcli = ?, nmcli = ?, ok = 'S' where rowid = (select rowid "
                                  "from nf_controle where serie = ? and nfnr = ? order by rowid limit 1)"),
                   {cliente.cdcli, cliente.nmcli, serie, numero});
    return {};
}

}  // namespace nfe::estado

namespace nfe::estado {

std::optional<ArquivoDesfecho> ProcuraDesfecho(const db::DatabasePtr& banco, const QString& serie,
                                               const QString& numero, QStringList* ilegiveis)
{
    auto naoLido = [ilegiveis](const QString& caminho) {
        if (ilegiveis && !ilegiveis->contains(caminho))
            ilegiveis->append(caminho);
    };
    const QStringList chaves = ChavesDoNumero(banco, serie, numero);
    const QStringList meses = MesesDoNumero(banco, serie, numero);
    // A denial filed among the authorised is still a denial; among the denied only a denial is.
    for (const bool autorizados : {true, false}) {
        if ((autorizados ? Var.PastaAutorizados : Var.PastaEnviados).isEmpty())
            continue;
        for (const QString& mes : meses)
            for (const QString& chave : chaves) {
                const QString caminho = fs::Resolve(autorizados ? ArquivoAutorizado(mes, chave) : ArquivoDenegado(mes, chave));
                if (!fs::FileExists(caminho))
                    continue;
                const auto p = LeProtocoloArquivado(caminho, {chave});
                if (p && RecusaProtocolo(*banco, *p).isEmpty() && (autorizados || p->denegada()))
                    return ArquivoDesfecho{caminho, *p};
                naoLido(caminho);
            }
    }
    // A monitor may write the authority's result and file no copy: the answers an earlier
    // request of each key left in the return folder (its batch, receipt and result) are read as
    // the archive is. A refusal there is no outcome: it is left to the request's own follow-up.
    for (const QString& chave : chaves)
        for (const QString& caminho : RespostasEmissao(chave)) {
            if (!caminho.endsWith(QStringLiteral("-rec.xml"), Qt::CaseInsensitive))
                continue;
            const auto p = LeProtocoloArquivado(caminho, {chave});
            if (p && (p->autorizada() || p->denegada()) && RecusaProtocolo(*banco, *p).isEmpty())
                return ArquivoDesfecho{caminho, *p};
        }
    return std::nullopt;
}

}  // namespace nfe::estado

namespace nfe {

// Not final, whatever processada holds: the invoice window leaves it empty.
static const char* const kSemDesfecho =
    "select serie, nfnr, Chave from nf_dados where (ok = 'N' or ok is null) "
    "and upper(trim(coalesce(processada, ''))) not in ('S', 'D', 'I')";

std::optional<DesfechoArquivado> RegistraDesfechoArquivado(const db::DatabasePtr& banco, const QString& serie,
                                                           const QString& numero, QStringList* ilegiveis)
{
    {
        auto nota = banco->OpenRecordset(QString::fromLatin1(kSemDesfecho) + QStringLiteral(" and serie = ? and nfnr = ?"),
                                         {serie, numero});
        if (nota.Eof())
            return std::nullopt;
    }
    const auto achado = estado::ProcuraDesfecho(banco, serie, numero, ilegiveis);
    if (!achado)
        return std::nullopt;
    if (!estado::RegistraProtocolo(banco, serie, numero, achado->caminho).gravado)
        return std::nullopt;
    return DesfechoArquivado{achado->protocolo.status, achado->protocolo.arquivo, achado->protocolo.chave};
}

int RegistraDesfechosArquivados(const db::DatabasePtr& banco, QStringList* ilegiveis)
{
    if (Var.PastaAutorizados.isEmpty() && Var.PastaEnviados.isEmpty() && Var.PastaRetorno.isEmpty())
        return 0;
    // The rows first, then each recorded on its own (its own transaction). Only a key can have
    // an answer filed under it.
    QList<std::pair<QString, QString>> pendentes;
    schema::EnsureShippedIndex(*banco, QStringLiteral("nf_dados_aberta"));
    auto nota = banco->OpenRecordset(QString::fromLatin1(kSemDesfecho) + QStringLiteral(" order by serie, nfnr"));
    for (; !nota.Eof(); nota.MoveNext())
        if (ChaveValida(nota["Chave"].toString().trimmed()))
            pendentes.append({nota["serie"].toString(), nota["nfnr"].toString()});
    nota.Close();
    int n = 0;
    for (const auto& [serie, numero] : pendentes) {
        fs::ProgressStep();  // one step per invoice still out: a window waiting on this answers
        if (RegistraDesfechoArquivado(banco, serie, numero, ilegiveis))
            ++n;
    }
    return n;
}

std::optional<QString> RegistraConsultaSituacao(const db::DatabasePtr& banco, const QString& chave,
                                                const QString& resposta)
{
    if (!ChaveValida(chave.trimmed()))
        return std::nullopt;
    // The invoice is found under any key the program wrote for its number.
    const auto n = estado::NumeroDaChave(banco, chave);
    if (!n)
        return std::nullopt;
    const QString serie = n->serie, numero = n->numero;
    const auto r = estado::RegistraProtocolo(banco, serie, numero, resposta);
    if (r.gravado && r.protocolo)
        return r.protocolo->status;
    // The authority does not hold the key: the request handed over under it never reached it
    // (or was refused), and is out no longer, unless the monitor still holds it to send.
    xml::Document doc;
    const auto bytes = LeRespostaInteira(resposta);
    if (!bytes || !doc.LoadUtf8(*bytes))
        return std::nullopt;
    const QString status = doc.SelectSingleNode(QStringLiteral("//*[local-name()='retConsSitNFe']/*[local-name()='cStat']"))
                               .text()
                               .trimmed();
    const QString tpAmb = doc.SelectSingleNode(QStringLiteral("//*[local-name()='retConsSitNFe']/*[local-name()='tpAmb']"))
                              .text()
                              .trimmed();
    if (status != QLatin1String("217") || !estado::RecusaEmpresa(*banco, chave.trimmed(), tpAmb).isEmpty() ||
        estado::NaMaoDoMonitor({chave.trimmed()}))
        return std::nullopt;
    const int encerradas = db::Repete(banco, [&] {
        return estado::EncerraEntregasDaChave(*banco, chave, QStringLiteral("SEFAZ: NF-e não consta (217)"));
    });
    if (encerradas == 0)
        return std::nullopt;
    return status;
}

QString MotivoNotaFechada(const db::DatabasePtr& banco, const QString& serie, const QString& numero)
{
    return estado::PermiteNota(banco, serie, numero, estado::Acao::Editar).recusa;
}

}  // namespace nfe
