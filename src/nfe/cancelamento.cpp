#include "nfe/cancelamento.h"

#include "invoice/chave_acesso.h"
#include "invoice/item_nota.h"
#include "nfe/entregas_nfe.h"
#include "nfe/evento_xml.h"
#include "nfe/monitor_pastas.h"
#include "nfe/porta_pacote.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace nfe::cancelamento {

namespace {

bool soDigitos(const QString& s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString doisDigitos(const QString& s)
{
    const QString t = s.trimmed();
    return t.size() >= 2 ? t : t.rightJustified(2, u'0');
}

}  // namespace

QString AnoMes(const QDate& data)
{
    return data.isValid() ? data.toString(QStringLiteral("MMyyyy")) : QString();
}

QString ArquivoPedido(const QString& chave) { return Var.PastaEnvio + chave + "-env-canc.xml"; }
QString ArquivoPedidoEmProcessamento(const QString& chave)
{
    return Var.PastaEnviados + "emprocessamento/" + chave + "-env-canc.xml";
}
QString ArquivoResposta(const QString& chave) { return Var.PastaRetorno + chave + "-ret-env-canc.txt"; }
QString ArquivoErroPedido(const QString& chave) { return Var.PastaRetorno + chave + "-env-canc.err"; }
QString ArquivoErroResposta(const QString& chave) { return Var.PastaRetorno + chave + "-ret-env-canc.err"; }
QString PadraoErroPedido(const QString& chave) { return chave + "-env*.ERR"; }
QString ArquivoEvento(const QString& anoMes, const QString& chave)
{
    return Var.PastaAutorizados + anoMes + "/" + chave + "_110111_01-ProcEventoNfe.xml";
}
QString ArquivoNfe(const QString& anoMes, const QString& chave)
{
    return Var.PastaAutorizados + anoMes + "/" + chave + "-ProcNfe.xml";
}

QString ProcuraEvento(const QString& chave, const QDate& emissao)
{
    return nfe::ProcuraEventoArquivado(chave, chave + "_110111_01-ProcEventoNfe.xml", emissao).value_or(QString());
}

namespace {

// An answer under the key read for what it says of the cancellation of the invoice of that series
// and number, recording the authority's registration of it.
bool RegistraArquivadoDaNota(db::Database& dados, const saida::CadastroProdutos& cadastro, const QString& serie,
                             const QString& nfnr, const QDate& hoje, RespostasEmLote* lote);

estado::Lida LeRespostaAnterior(db::Database& dados, const QString& serie, const QString& numero,
                                const QString& chave, const QString& caminho, bool& gravado, bool grava = true,
                                const std::function<bool(const QString&)>& inteira = {},
                                RespostasEmLote* lote = nullptr)
{
    // Nothing is read before it is whole by the one rule (a wait's own look, when a wait reads):
    // the monitor writes in place, and may pause between its passes.
    if (!(inteira ? inteira(caminho) : estado::RespostaInteira(caminho)))
        return estado::Lida::Incompleta;
    // The monitor's error reports register nothing.
    if (fs::Resolve(caminho) != fs::Resolve(ArquivoResposta(chave)))
        return estado::Lida::PostaDeLado;
    if (!RespostaCompleta(caminho))
        return estado::Lida::Incompleta;
    const auto r = LeResposta(caminho);
    const estado::Desfecho d = r ? estado::DesfechoDoStatus(estado::Pedido::Cancelamento, r->status)
                                 : estado::Desfecho::Continua;
    if (d == estado::Desfecho::Continua)
        return estado::Lida::Incompleta;
    // A refusal, or a registration of another key, event or company's environment, changes nothing here.
    if (d == estado::Desfecho::Encerra || (!r->chave.isEmpty() && r->chave != chave) ||
        (!r->tpEvento.isEmpty() && r->tpEvento != QLatin1String("110111")) ||
        !estado::RecusaEmpresa(dados, chave, r->tpAmb).isEmpty())
        return estado::Lida::PostaDeLado;
    // Under the hand-over's lock nothing is recorded: the registration stays for the wait to read.
    if (!grava)
        return estado::Lida::Fica;
    // The invoice is cancelled at the authority: recorded as its cancellation, once, with the reason
    // and day of the event archive when the monitor filed it. Today's date only bounds the months
    // the archive is looked for in: it dates nothing.
    const auto& cadastro = saida::CadastroProdutos::Atual();
    const QDate hoje = lote && lote->Hoje().isValid() ? lote->Hoje() : clk::Date();
    if (Situacao(dados, serie, numero) == SituacaoNota::JaCancelada ||
        RegistraArquivadoDaNota(dados, cadastro, serie, numero, hoje, lote)) {
        gravado = true;
        return estado::Lida::Gravada;
    }
    // A duplicate names no reason nor day of the cancellation the authority holds: the request's own
    // road reads it, and the status query it points to records that cancellation as listed.
    if (d == estado::Desfecho::JaRegistrado)
        return estado::Lida::Fica;
    // An answer that states no day the authority registered it is never dated by this machine's
    // clock: the clerk is told, and the status query records the event by the authority's record.
    if (!r->dia.isValid()) {
        estado::AvisaRespostaSemDia(dados, QStringLiteral("NF-e"), QStringLiteral("cancelamento"), serie, numero, chave,
                                    caminho);
        return estado::Lida::Fica;
    }
    if (RegistraCancelamentoConsultado(dados, cadastro, serie, numero, kMotivoRegistrado, r->dia)) {
        // No archive filed: the answer is all the program has of the event, and it may go.
        if (lote)
            lote->GuardaResposta(chave, caminho, *r);
        else
            GuardaResposta(chave, caminho);
        gravado = true;
        return estado::Lida::Gravada;
    }
    // No authorised invoice of the number to take it.
    return estado::Lida::PostaDeLado;
}

}  // namespace

namespace {

// What the monitor leaves under the key: the answer, its error, and the request errors
// (K-env-canc.err and any twin the monitor names K-env....err).
QStringList RespostasDaChave(const QString& chave)
{
    return QStringList{ArquivoResposta(chave), ArquivoErroResposta(chave)} + RelatoriosDoPedido(chave);
}

}  // namespace

estado::LidasNaEntrega LeRespostasNaEntrega(db::Database& dados, const QString& serie, const QString& numero,
                                            const QString& chave, bool grava)
{
    // A registration recorded inside another transaction, its file removed, would be lost with a
    // roll-back: it is read outside, where its record commits before the file goes.
    if (!ChaveValida(chave) || Var.PastaRetorno.isEmpty() || (grava && dados.InTransaction()))
        return {};
    bool gravado = false;
    return estado::LeRespostasNaEntrega(RespostasDaChave(chave), [&](const QString& caminho) {
        return LeRespostaAnterior(dados, serie, numero, chave, caminho, gravado, grava);
    }, grava);
}

estado::PostasDeLado PoeDeLadoNaEntrega(const db::DatabasePtr& dados, const QString& serie, const QString& numero,
                                        const QString& chave)
{
    if (!ChaveValida(chave) || Var.PastaRetorno.isEmpty())
        return {};
    bool gravado = false;
    return estado::PoeDeLadoNaEntrega(dados, estado::Pedido::Cancelamento, serie, numero, chave, 0, ArquivoPedido(chave),
                                      RespostasDaChave(chave), [&](const QString& caminho) {
                                          return LeRespostaAnterior(*dados, serie, numero, chave, caminho, gravado, false);
                                      });
}

Anteriores DescartaRespostasAnteriores(db::Database& dados, const QString& serie, const QString& numero,
                                       const QString& chave, const std::function<bool(const QString&)>& inteira)
{
    Anteriores a;
    const bool naPasta = nfe::estado::AindaNaPastaDeEnvio(ArquivoPedido(chave));
    auto e = estado::EntregaAberta(dados, estado::Pedido::Cancelamento, serie, numero);
    const bool devida = e && e->chave == chave && e->anteriores > 0;
    if (!naPasta && !devida)
        return a;
    // Owed nothing, what is read is charged to none, and kept under the name to be shown.
    estado::Entrega nome;
    nome.tipo = estado::Pedido::Cancelamento;
    nome.serie = serie;
    nome.numero = numero;
    nome.chave = chave;
    if (!devida)
        e = nome;  // nothing to charge: the request not taken owes nothing
    auto respostas = [&] { return RespostasDaChave(chave); };
    auto le = [&](const QString& caminho) {
        return LeRespostaAnterior(dados, serie, numero, chave, caminho, a.gravado, true, inteira);
    };
    // While the request is not taken, every answer is an earlier one's; else the first written is
    // the earlier request's, and one written after it is this one's.
    for (bool mais = true; mais;) {
        const auto lida = estado::DescartaRespostaAnterior(dados, *e, respostas(), le, naPasta);
        // One left stays for the request's own road, which reads it.
        if (!lida || *lida == estado::Lida::Fica)
            break;
        a.anterior = true;
        mais = naPasta && (*lida == estado::Lida::PostaDeLado || *lida == estado::Lida::Gravada);
        if (mais && devida)
            e = estado::EntregaAberta(dados, estado::Pedido::Cancelamento, serie, numero).value_or(nome);
    }
    return a;
}

// The authority takes 15 to 255 characters, counted on what is written: the trimmed text.
bool JustificativaSuficiente(const QString& justificativa) { return justificativa.trimmed().size() >= 15; }

std::optional<Falha> ConfereEntradas(const Entradas& e)
{
    const QString atencao = QStringLiteral("ATENÇÃO");
    const QString atencao2 = QStringLiteral("Atenção");
    if (!JustificativaSuficiente(e.justificativa))
        return Falha{kMsgJustificativaInsuficiente, atencao};
    const QString protocolo = e.protocolo.trimmed();
    if (!soDigitos(protocolo))
        return Falha{QStringLiteral("No de protocolo incorreto!"), atencao};
    // A key of an issuer whose CNPJ has letters carries them.
    if (!soDigitos(e.chave) && !saida::FormaChaveAcesso(e.chave))
        return Falha{QStringLiteral("Chave de acesso ausente!"), atencao};
    if (e.chave.size() != 44)
        return Falha{QStringLiteral("Chave de acesso incorreta!"), atencao};
    // An authorization protocol has exactly 15 digits.
    if (protocolo.size() != 15)
        return Falha{QStringLiteral("No de protocolo incorreto!"), atencao};
    const QString hora = e.hora.trimmed();
    const QString minuto = e.minuto.trimmed();
    if (!soDigitos(hora) || !soDigitos(minuto))
        return Falha{QStringLiteral("Erro! Informe o horario de cancelamento!"), atencao2};
    if (hora.toInt() > 23 || minuto.toInt() > 59)
        return Falha{QStringLiteral("Erro! Hora informada inválida!"), atencao2};
    return std::nullopt;
}

QString DataHora(const Pedido& p)
{
    return DataHoraEvento(p.data, doisDigitos(p.hora) + ":" + doisDigitos(p.minuto) + ":00", p.horarioVerao);
}

QStringList LinhasPedido(const Pedido& p)
{
    EventoNfe e;
    e.tpEvento = QStringLiteral("110111");
    e.chave = p.chave;
    e.sufixoId = QStringLiteral("01");
    e.nSeqEvento = QStringLiteral("1");
    e.cOrgao = p.cOrgao;
    e.tpAmb = p.tpAmb;
    e.cnpj = p.cnpj;
    e.dhEvento = DataHora(p);
    e.descEvento = QStringLiteral("Cancelamento");
    e.detalhe << Elemento(QStringLiteral("nProt"), p.protocolo.trimmed())
              << Elemento(QStringLiteral("xJust"), rotinas::TiraAcentos(p.justificativa.trimmed()));
    return LinhasEvento(e);
}

std::optional<EventoArquivado> LeEventoArquivado(const QString& caminho)
{
    xml::Document d;
    if (!CarregaResposta(d, caminho))
        return std::nullopt;
    const QString status = d.SelectSingleNode(QStringLiteral("//retEvento/infEvento/cStat")).text().trimmed();
    if (status != QLatin1String("135") && status != QLatin1String("155"))
        return std::nullopt;
    // The event's own day; where the file carries no request, the day the authority registered it.
    QString dh = d.SelectSingleNode(QStringLiteral("//evento/infEvento/dhEvento")).text().trimmed();
    if (!QDate::fromString(dh.left(10), Qt::ISODate).isValid())
        dh = d.SelectSingleNode(QStringLiteral("//retEvento/infEvento/dhRegEvento")).text().trimmed();
    return EventoArquivado{d.SelectSingleNode(QStringLiteral("//evento/infEvento/detEvento/xJust")).text().trimmed(),
                           d.SelectSingleNode(QStringLiteral("//evento/infEvento/chNFe")).text().trimmed(),
                           QDate::fromString(dh.left(10), Qt::ISODate),
                           d.SelectSingleNode(QStringLiteral("//retEvento/infEvento/tpAmb")).text().trimmed()};
}

std::optional<Resposta> LeResposta(const QString& caminho)
{
    // The monitor's answer is a line or two: only the start a window shows is read, so a report
    // that grows, or one of any size, never holds the wait or its memory. A line the cut falls in
    // is not read half.
    const auto inicio = estado::LeInicioDoRelatorio(caminho);
    if (!inicio)
        return std::nullopt;
    QByteArray texto = inicio->texto;
    if (inicio->cortado())
        texto.truncate(std::max<qsizetype>(texto.lastIndexOf('\n'), 0));
    QStringList linhas = text::DecodeCp1252(texto).split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    Resposta r;
    for (const QString& linha : linhas) {
        const QStringList campos = linha.split(u';');
        r.campos << campos;
        if (campos.size() >= 3) {
            r.status = campos.at(2).trimmed();
            r.tpAmb = campos.at(0).trimmed();
            r.chave = campos.value(4).trimmed();
            r.tpEvento = campos.value(5).trimmed();
            r.dia = QDate::fromString(campos.value(8).trimmed().left(10), Qt::ISODate);
        }
    }
    if (inicio->cortado())
        r.campos << QStringLiteral("[... resposta cortada na tela (%1 bytes ao todo)]").arg(inicio->tamanho);
    r.registrado = r.status == QLatin1String("135") || r.status == QLatin1String("155");
    return r;
}

bool RespostaCompleta(const QString& caminho) { return fs::EndsWith(caminho, "\n", false); }

namespace {
QStringList& CopiasDeRecuperacao()
{
    static QStringList copias;
    return copias;
}
}  // namespace

CopiaDeRecuperacao::CopiaDeRecuperacao(const QString& caminho) : caminho_(fs::Resolve(caminho))
{
    CopiasDeRecuperacao().append(caminho_);
}

CopiaDeRecuperacao::~CopiaDeRecuperacao() { CopiasDeRecuperacao().removeOne(caminho_); }

bool CopiaDeRecuperacao::Guardada(const QString& caminho) { return CopiasDeRecuperacao().contains(fs::Resolve(caminho)); }

bool LiberaLugarDaRecuperacao(const QString& chave)
{
    const QString caminho = ArquivoPedidoEmProcessamento(chave);
    if (!fs::FileExists(caminho))
        return false;
    fs::DeleteFile(fs::Resolve(caminho));
    return true;
}

QStringList RelatoriosDoPedido(const QString& chave)
{
    QStringList relatorios;
    for (const QString& n : fs::ListFiles(Var.PastaRetorno, PadraoErroPedido(chave)))
        relatorios << Var.PastaRetorno + n;
    return relatorios;
}

QString ProtocoloDoArquivo(const QString& caminho)
{
    const auto bytes = LeRespostaInteira(caminho);
    if (!bytes)
        return {};
    const QString conteudo = QString::fromUtf8(*bytes);
    const int i = conteudo.lastIndexOf(QStringLiteral("<nProt>"));
    if (i < 0)
        return {};
    return conteudo.mid(i + 7, 15);
}

QDateTime AutorizadoEm(const QString& arquivo, const QString& horarioVerao)
{
    const auto bytes = LeRespostaInteira(arquivo);
    if (!bytes)
        return {};
    const QString conteudo = QString::fromUtf8(*bytes);
    const qsizetype i = conteudo.lastIndexOf(QStringLiteral("<dhRecbto>"));
    const qsizetype fim = i < 0 ? -1 : conteudo.indexOf(QStringLiteral("</dhRecbto>"), i);
    if (fim < 0)
        return {};
    const QDateTime lido = QDateTime::fromString(conteudo.mid(i + 10, fim - i - 10).trimmed(), Qt::ISODate);
    if (!lido.isValid())
        return {};
    if (lido.timeSpec() != Qt::OffsetFromUTC && lido.timeSpec() != Qt::UTC)
        return lido;
    // The workstation's clock runs at the offset its own events declare.
    const int fuso = (horarioVerao.trimmed() == QLatin1String("0") ? -3 : -2) * 3600;
    const QDateTime local = lido.toOffsetFromUtc(fuso);
    return QDateTime(local.date(), local.time());
}

std::optional<QString> CancelamentoForaDoPrazo(const QString& doDocumento, int horas, const QDateTime& autorizacao,
                                               const QDate& emissao, const QDateTime& agora)
{
    const QString formato = QStringLiteral("dd/MM/yyyy HH:mm:ss");
    if (autorizacao.isValid()) {
        const QDateTime limite = autorizacao.addSecs(qint64(horas) * 3600);
        if (agora <= limite)
            return std::nullopt;
        return QStringLiteral("Erro! Cancelamento fora do prazo: a SEFAZ aceita o cancelamento %1 até %2 horas após a "
                              "autorização, que foi em %3 (prazo encerrado em %4).")
            .arg(doDocumento, QString::number(horas), autorizacao.toString(formato), limite.toString(formato));
    }
    if (!emissao.isValid())
        return std::nullopt;
    const QDateTime limite = QDateTime(emissao, QTime(23, 59, 59)).addSecs(qint64(horas) * 3600);
    if (agora <= limite)
        return std::nullopt;
    return QStringLiteral("Erro! Cancelamento fora do prazo: a SEFAZ aceita o cancelamento %1 até %2 horas após a "
                          "autorização, e a emissão foi em %3: o prazo se encerrou, no mais tardar, em %4.")
        .arg(doDocumento, QString::number(horas), emissao.toString(QStringLiteral("dd/MM/yyyy")),
             limite.toString(formato));
}

SituacaoNota Situacao(db::Database& dados, const QString& serie, const QString& nfnr)
{
    const QVariant ok = dados.Scalar(
        QStringLiteral("select coalesce(ok, '') from nf_dados where nfnr = ? and serie = ? order by rowid limit 1"),
        {nfnr, serie});
    if (!ok.isValid())
        return SituacaoNota::NaoEncontrada;
    return ok.toString().trimmed().compare(QLatin1String("C"), Qt::CaseInsensitive) == 0
               ? SituacaoNota::JaCancelada
               : SituacaoNota::Encontrada;
}

Gravacao Grava(db::Database& dados, const saida::CadastroProdutos& cadastro, const CopiaNota& c, const QDate& hoje)
{
    return estado::RegistraCancelamento(dados, cadastro, c, hoje);
}

namespace {

// The copy of the invoice row nf_cancelada keeps, as the cancellation window fills it; nullopt
// when the row under that condition is not authorised ("S").
std::optional<CopiaNota> CopiaAutorizadaArquivo(db::Database& dados, const QString& condicao, const QVariantList& params)
{
    // The columns the copy takes, not the row's every column, by a statement prepared once for
    // the connection: a run of records reads one for each.
    const auto linha = dados.FirstRow(
        QStringLiteral("select serie, nfnr, dte, cdcli, nmcli, cpf, RG, rua, NRCLI, bairro, cidade, uf, cep, fone "
                       "from nf_dados where ") +
            condicao + QStringLiteral(" and upper(trim(coalesce(ok, ''))) = 'S' order by rowid limit 1"),
        params);
    if (!linha)
        return std::nullopt;
    const auto texto = [&](int i) { return linha->at(i).toString(); };
    CopiaNota c;
    c.serie = texto(0);
    c.nfnr = texto(1);
    c.dte = QDate::fromString(texto(2).left(10), Qt::ISODate);
    c.cdcli = texto(3);
    c.nmcli = texto(4);
    c.cpf = texto(5);
    c.rg = texto(6);
    c.rua = texto(7);
    c.nr = texto(8);
    c.bairro = texto(9);
    c.cidade = texto(10);
    c.uf = texto(11);
    c.cep = texto(12);
    c.fone = texto(13);
    return c;
}

// Records the cancellation filed in caminho for the authorised invoice copied in c, when it is
// this key's registered cancellation, of this company in its environment.
bool GravaEventoArquivadoCanc(db::Database& dados, const saida::CadastroProdutos& cadastro, CopiaNota c,
                              const QString& caminho, const QString& chave)
{
    // Only this key's registered cancellation counts: a file cut short, another key's, another
    // company's or environment's, or a refusal is left where it is.
    const auto evento = LeEventoArquivado(caminho);
    if (!evento || evento->chave != chave || !estado::RecusaEmpresa(dados, chave, evento->tpAmb).isEmpty())
        return false;
    // An archive that states no day of the event is never dated by this machine's clock.
    if (!evento->dia.isValid()) {
        estado::AvisaRespostaSemDia(dados, QStringLiteral("NF-e"), QStringLiteral("cancelamento"), c.serie, c.nfnr,
                                    chave, caminho);
        return false;
    }
    c.motivo = evento->justificativa;
    return Grava(dados, cadastro, c, evento->dia).registro == Registro::Gravado;
}

}  // namespace

int RegistraCancelamentosArquivados(db::Database& dados, const saida::CadastroProdutos& cadastro, const QDate& hoje)
{
    if (Var.PastaAutorizados.isEmpty() || !hoje.isValid())
        return 0;
    // The monitor files an event under the month it was sent: a cancellation asked within the
    // authority's limit after an issue of the last year is in one of these months. Each month is
    // listed once; the invoices are found by their key.
    // The recordings ask the products' register the settings name: another one is another pass.
    const QByteArray registro = QByteArray::number(int(cadastro.layout)) + '\0' + cadastro.chave.toUtf8() + '\0' +
                                cadastro.estoque.toUtf8();
    return RegistraEventosArquivados(
        dados, QStringLiteral("_110111_01-ProcEventoNfe.xml"), hoje,
        [&](const QHash<QString, QString>& arquivados) {
            QList<GravaArquivado> gravacoes;
            for (auto a = arquivados.cbegin(); a != arquivados.cend(); ++a)
                if (const auto c = CopiaAutorizadaArquivo(dados, QStringLiteral("Chave = ?"), {a.key()}))
                    gravacoes << [c = *c, arquivo = a.value(), chave = a.key(), cadastro](db::Database& b) {
                        return GravaEventoArquivadoCanc(b, cadastro, c, arquivo, chave);
                    };
            return gravacoes;
        },
        registro);
}

namespace {

bool RegistraArquivadoDaNota(db::Database& dados, const saida::CadastroProdutos& cadastro, const QString& serie,
                             const QString& nfnr, const QDate& hoje, RespostasEmLote* lote)
{
    if (Var.PastaAutorizados.isEmpty() || !hoje.isValid())
        return false;
    const QString chave = dados.Scalar(QStringLiteral("select Chave from nf_dados where serie = ? and nfnr = ? "
                                                      "order by rowid limit 1"),
                                       {serie, nfnr})
                              .toString()
                              .trimmed();
    if (!ChaveValida(chave))
        return false;
    // The archive is looked for before the invoice's copy is read: most answers recorded in a run
    // have none.
    const QVariant emitida = dados.Scalar(QStringLiteral("select coalesce(dte, '') from nf_dados where serie = ? and "
                                                         "nfnr = ? and upper(trim(coalesce(ok, ''))) = 'S' order by "
                                                         "rowid limit 1"),
                                          {serie, nfnr});
    if (!emitida.isValid())
        return false;  // not authorised
    const QDate dte = QDate::fromString(emitida.toString().left(10), Qt::ISODate);
    const QString evento = lote ? lote->EventoArquivado(chave, dte) : ProcuraEvento(chave, dte);
    if (evento.isEmpty())
        return false;
    const auto c = CopiaAutorizadaArquivo(dados, QStringLiteral("serie = ? and nfnr = ?"), {serie, nfnr});
    return c && GravaEventoArquivadoCanc(dados, cadastro, *c, evento, chave);
}

// The answer's bytes, when it (read as r) registered the key's cancellation: what GuardaResposta
// keeps.
std::optional<QByteArray> RespostaAGuardar(const QString& chave, const QString& resposta,
                                           const std::optional<Resposta>& r)
{
    if (!r || !r->registrado || (!r->chave.isEmpty() && r->chave != chave.trimmed()) ||
        (!r->tpEvento.isEmpty() && r->tpEvento != QLatin1String("110111")))
        return std::nullopt;
    // A status line holds no event as it was asked: an archive made of it would be one the
    // schema refuses. The event itself comes from the status query or the monitor's archive.
    auto bytes = LeRespostaInteira(resposta);
    if (!bytes || bytes->trimmed().isEmpty())
        return std::nullopt;
    return bytes;
}

}  // namespace

bool RegistraCancelamentoArquivado(db::Database& dados, const saida::CadastroProdutos& cadastro, const QString& serie,
                                   const QString& nfnr, const QDate& hoje)
{
    return RegistraArquivadoDaNota(dados, cadastro, serie, nfnr, hoje, nullptr);
}

void RespostasEmLote::NovoLote()
{
    copias_.clear();
    pastas_.Confere();
    hoje_ = clk::Date();
}

QString RespostasEmLote::EventoArquivado(const QString& chave, const QDate& emissao)
{
    return pastas_.EventoArquivado(chave, chave + "_110111_01-ProcEventoNfe.xml", emissao, hoje_);
}

void RespostasEmLote::GuardaResposta(const QString& chave, const QString& resposta, const Resposta& lida)
{
    const auto bytes = RespostaAGuardar(chave, resposta, lida);
    if (!bytes)
        return;
    // The copy is the answer as it stands: copied whole, as GuardaRespostaDoEvento writes it.
    const QString guardada =
        RespostaDoEventoGuardada(chave.trimmed(), NomeEventoGuardado(chave), !bytes->trimmed().startsWith('<'));
    // One kept already stays. Its folder as listed at this batch's start: a copy another run wrote
    // since is replaced by the same answer's.
    if (guardada.isEmpty() || !pastas_.Caminho(guardada).isEmpty())
        return;
    if (const QString pasta = QFileInfo(guardada).path(); !pastasDasCopias_.contains(pasta)) {
        if (!fs::FolderExists(pasta))
            fs::CreateFolder(pasta, true);
        pastasDasCopias_.insert(pasta);
    }
    copias_ << fs::FileCopy{fs::Resolve(resposta), guardada};
}

void RespostasEmLote::GuardaCopias()
{
    if (!copias_.isEmpty()) {
        // What the batch wrote into a folder it listed does not have the next batch list it again.
        const QList<bool> copiadas = fs::CopyFiles(copias_);
        QStringList escritos;
        for (qsizetype i = 0; i < copias_.size(); ++i)
            if (copiadas.value(i))
                escritos << copias_[i].target;
        pastas_.Escritos(escritos);
    }
    copias_.clear();
}

bool RegistraCancelamentoRespondido(db::Database& dados, const QString& serie, const QString& nfnr,
                                    const QString& chave, RespostasEmLote* lote)
{
    if (!ChaveValida(chave) || Var.PastaRetorno.isEmpty())
        return false;
    const QString resposta = ArquivoResposta(chave);
    if (!fs::FileExists(resposta) || !estado::RespostaAssentada(resposta))
        return false;
    bool gravado = false;
    LeRespostaAnterior(dados, serie, nfnr, chave, resposta, gravado, true, {}, lote);
    return gravado;
}

QString NomeEventoGuardado(const QString& chave) { return chave.trimmed() + QStringLiteral("_110111_01-procEventoNFe.xml"); }

QString EventoGuardado(const QString& chave) { return EventoGuardadoExistente(chave, NomeEventoGuardado(chave)); }

void GuardaResposta(const QString& chave, const QString& resposta)
{
    if (const auto bytes = RespostaAGuardar(chave, resposta, LeResposta(resposta)))
        GuardaRespostaDoEvento(*bytes, chave.trimmed(), NomeEventoGuardado(chave));
}

void GuardaEventoConsultado(db::Database& dados, const QString& serie, const QString& numero,
                            const QString& resposta, const QStringList& chaves)
{
    xml::Document d;
    if (!CarregaResposta(d, resposta))
        return;
    const pacote::Emitente empresa = pacote::EmitenteDaEmpresa(dados);
    // Each event as the answer's reading takes it (never what its bytes hold elsewhere, inside a
    // comment), in the answer's order: the first that is this program's request, as the authority
    // registered it, is kept.
    for (const xml::Node& no : d.SelectNodes(QStringLiteral("//procEventoNFe"))) {
        const QString chave = no.SelectSingleNode(QStringLiteral("evento/infEvento/chNFe")).text().trimmed();
        if (!chaves.contains(chave))
            continue;
        const QString nome = NomeEventoGuardado(chave);
        const auto nua = RespostaDoEventoLida(chave, nome);
        // The cancellation has one sequence, which the comparison with the request checks.
        const PedidoDoEvento pedido = [&](const QString& k, const QString& tpEvento, int,
                                          const QString& digesto) -> std::optional<EventoPedido> {
            if (tpEvento != QLatin1String("110111"))
                return std::nullopt;
            const auto e = estado::PedidoDoDigesto(dados, estado::Pedido::Cancelamento, serie, numero, 0, digesto);
            if (!e || e->chave != k)
                return std::nullopt;
            return EventoPedido{e->chave, QStringLiteral("110111"), 1, empresa.cnpj, empresa.tpAmb,
                                nua ? nua->first : QString(), nua ? nua->second : QString()};
        };
        const auto confere = [&](const QByteArray& proc) { return RecusaEventoDoPedido(proc, pedido).isEmpty(); };
        if (GuardaEventoRegistrado(no.ComoDocumento(), chave, nome, confere))
            return;
    }
}

bool RegistraCancelamentoConsultado(db::Database& dados, const saida::CadastroProdutos& cadastro, const QString& serie,
                                    const QString& nfnr, const QString& motivo, const QDate& dia)
{
    // No day, no record: the day is the authority's, never this machine's.
    if (!dia.isValid())
        return false;
    auto c = CopiaAutorizadaArquivo(dados, QStringLiteral("serie = ? and nfnr = ?"), {serie, nfnr});
    if (!c)
        return false;
    c->motivo = motivo;
    return Grava(dados, cadastro, *c, dia).registro == Registro::Gravado;
}

}  // namespace nfe::cancelamento
