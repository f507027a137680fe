#include "nfe/cartacorrecao.h"

#include <QFileInfo>

#include "nfe/entregas_nfe.h"
#include "nfe/estado_nfe.h"
#include "nfe/evento_xml.h"
#include "nfe/monitor_pastas.h"
#include "output/monitor_acbr.h"
#include "platform/clock.h"
#include "platform/forms.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "platform/xml.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace nfe::cce {

namespace {

const QString kCondUso = QStringLiteral(
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de "
    "1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o "
    "erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de "
    "calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de "
    "dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.");

const QString kDadosIncompletos = QStringLiteral("Erro! Dados Incompletos!");

QString NomePedido(const QString& chave, int nSeq) { return chave + "-" + Sequencia(nSeq) + "-env-cce.xml"; }

}  // namespace

void CriaTabelaCartaCorr(db::Database& dados)
{
    dados.EnsureSchema(QStringLiteral("select * from cartacorr"),
                       {QStringLiteral("CREATE TABLE CartaCorr (Serie TEXT COLLATE NOCASE, Nf TEXT COLLATE NOCASE, "
                                       "NrEv REAL, DtEv TEXT, HrEv TEXT, texto TEXT)")});
    try {
        dados.Execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS CartaCorr_evento ON CartaCorr (Serie, Nf, NrEv)"));
    } catch (const db::DbError& e) {
        if (e.kind() != db::ErrorKind::Constraint)
            throw;
    }
}

int ProximaSequencia(db::Database& dados, const QString& serie, const QString& nf, const QString& chave)
{
    auto rs = dados.OpenRecordset(QStringLiteral("select * from cartacorr where serie = ? and nf = ? order by nrev"),
                                  {serie, nf});
    int maior = 0;
    if (!rs.Eof()) {
        rs.MoveLast();
        maior = static_cast<int>(vb::Int(rs["nrev"].toDouble()));
    }
    // A request the authority may still register takes its number too.
    if (ChaveValida(chave))
        maior = MaiorSequenciaAguardando(maior, kSequenciaMaxima, [&](int n) {
            return AguardandoRetorno(chave, n) || SequenciaFora(dados, serie, nf, chave, n);
        });
    return maior + 1;
}

int MaiorSequenciaAguardando(int maior, int maxima, const std::function<bool(int)>& aguardando)
{
    for (int n = maxima; n > maior; --n)
        if (aguardando(n))
            return n;
    return maior;
}

bool PedidoAguardando(const QString& pedido, const QString& resposta,
                      const std::function<bool(const QString&)>& registrada)
{
    if (!Var.PastaEnvio.isEmpty() && fs::FileExists(fs::Join(Var.PastaEnvio, pedido)))
        return true;
    const QString caminho = fs::Join(Var.PastaRetorno, resposta);
    return !Var.PastaRetorno.isEmpty() && fs::FileExists(caminho) && registrada(caminho);
}

// An answer saying the authority registered the sequence: this request (135, 136), or an earlier
// one of it (573).
static bool SequenciaRegistrada(const QString& resposta)
{
    if (!RespostaCompleta(resposta))
        return false;
    const auto d = estado::DesfechoDoStatus(estado::Pedido::CartaCorrecao, StatusResposta(resposta));
    return d == estado::Desfecho::Registra || d == estado::Desfecho::JaRegistrado;
}

bool SequenciaFora(db::Database& dados, const QString& serie, const QString& nf, const QString& chave, int nSeq)
{
    if (!ChaveValida(chave) || nSeq < 1)
        return false;
    const auto e = estado::EntregaAberta(dados, estado::Pedido::CartaCorrecao, serie, nf, nSeq);
    if (!e)
        return false;
    // Answered (registered or refused) or reported as not sent: out no longer.
    const QString resposta = fs::Join(Var.PastaRetorno, NomeResposta(chave, nSeq));
    // While an earlier request of the sequence is owed its answer, only an answer that the
    // authority registered the sequence (whichever request did it) ends it.
    if (e->anteriores > 0)
        return Var.PastaRetorno.isEmpty() || !SequenciaRegistrada(resposta);
    return Var.PastaRetorno.isEmpty() ||
           !(fs::FileExists(fs::Join(Var.PastaRetorno, NomeErro(chave, nSeq))) || RespostaCompleta(resposta));
}

namespace {

// A letter's answer under the sequence's names read for what it says of the letter, recording the
// authority's registration of it from the event archive.
estado::Lida LeRespostaAnterior(db::Database& dados, const QString& serie, const QString& nf, const QString& chave,
                                int nSeq, const QString& caminho, bool grava = true,
                                const std::function<bool(const QString&)>& inteira = {})
{
    // Nothing is read before it is whole by the one rule (a wait's own look, when a wait reads).
    if (!(inteira ? inteira(caminho) : estado::RespostaInteira(caminho)))
        return estado::Lida::Incompleta;
    // The monitor's error report registers nothing.
    if (fs::Resolve(caminho) != fs::Resolve(fs::Join(Var.PastaRetorno, NomeResposta(chave, nSeq))))
        return estado::Lida::PostaDeLado;
    // Whole by the one rule and still unreadable (one that never parses, or past any answer's size,
    // never read whole however long it lies there): it registers nothing, and is kept and shown by
    // its start and size.
    xml::Document d;
    if (!CarregaResposta(d, caminho))
        return estado::Lida::PostaDeLado;
    const xml::Node ret = d.SelectSingleNode(QStringLiteral("//retEvento/infEvento"));
    auto campo = [&](const char* nome) { return ret.child(QString::fromLatin1(nome)).text().trimmed(); };
    const estado::Desfecho desfecho = estado::DesfechoDoStatus(estado::Pedido::CartaCorrecao, campo("cStat"));
    if (desfecho == estado::Desfecho::Continua)
        return estado::Lida::Incompleta;
    // A refusal, or a registration of another key, event, sequence or company's environment,
    // changes nothing of this letter.
    const QString ch = campo("chNFe"), tipo = campo("tpEvento"), seq = campo("nSeqEvento");
    if (desfecho == estado::Desfecho::Encerra || (!ch.isEmpty() && ch != chave) ||
        (!tipo.isEmpty() && tipo != QLatin1String("110110")) || (!seq.isEmpty() && seq.toInt() != nSeq) ||
        !estado::RecusaEmpresa(dados, chave, campo("tpAmb")).isEmpty())
        return estado::Lida::PostaDeLado;
    if (CartaGravada(dados, serie, nf, nSeq))
        return estado::Lida::Gravada;
    // Under the hand-over's lock nothing is recorded: the registration stays for the wait to read.
    if (!grava)
        return estado::Lida::Fica;
    // The text registered is the earlier request's: the archive carries it, the answer does not.
    for (const CartaArquivada& c : CartasArquivadas(chave))
        if (c.nSeq == nSeq) {
            CriaTabelaCartaCorr(dados);
            GravaCarta(dados, serie, nf, nSeq, c.data, c.hora, c.texto);
            return estado::Lida::Gravada;
        }
    return estado::Lida::Fica;
}

}  // namespace

std::optional<estado::Lida> DescartaRespostaAnterior(db::Database& dados, const QString& serie, const QString& nf,
                                                     const QString& chave, int nSeq,
                                                     const std::function<bool(const QString&)>& inteira)
{
    if (!ChaveValida(chave) || nSeq < 1 || Var.PastaRetorno.isEmpty())
        return std::nullopt;
    const auto e = estado::EntregaAberta(dados, estado::Pedido::CartaCorrecao, serie, nf, nSeq);
    if (!e || e->anteriores <= 0)
        return std::nullopt;
    const QStringList respostas = {fs::Join(Var.PastaRetorno, NomeResposta(chave, nSeq)),
                                   fs::Join(Var.PastaRetorno, NomeErro(chave, nSeq))};
    return db::Repete(dados.shared_from_this(), [&] {
        return estado::DescartaRespostaAnterior(
            dados, *e, respostas,
            [&](const QString& caminho) { return LeRespostaAnterior(dados, serie, nf, chave, nSeq, caminho, true, inteira); });
    });
}

estado::LidasNaEntrega LeRespostasNaEntrega(db::Database& dados, const QString& serie, const QString& nf,
                                            const QString& chave, int nSeq, bool grava)
{
    // A registration recorded inside another transaction, its file removed, would be lost with a
    // roll-back: it is read outside, where its record commits before the file goes.
    if (!ChaveValida(chave) || nSeq < 1 || Var.PastaRetorno.isEmpty() || (grava && dados.InTransaction()))
        return {};
    return estado::LeRespostasNaEntrega(
        {fs::Join(Var.PastaRetorno, NomeResposta(chave, nSeq)), fs::Join(Var.PastaRetorno, NomeErro(chave, nSeq))},
        [&](const QString& caminho) { return LeRespostaAnterior(dados, serie, nf, chave, nSeq, caminho, grava); },
        grava);
}

estado::PostasDeLado PoeDeLadoNaEntrega(const db::DatabasePtr& dados, const QString& serie, const QString& nf,
                                        const QString& chave, int nSeq)
{
    if (!ChaveValida(chave) || nSeq < 1 || Var.PastaRetorno.isEmpty())
        return {};
    return estado::PoeDeLadoNaEntrega(
        dados, estado::Pedido::CartaCorrecao, serie, nf, chave, nSeq, ArquivoPedido(chave, nSeq),
        {fs::Join(Var.PastaRetorno, NomeResposta(chave, nSeq)), fs::Join(Var.PastaRetorno, NomeErro(chave, nSeq))},
        [&](const QString& caminho) { return LeRespostaAnterior(*dados, serie, nf, chave, nSeq, caminho, false); });
}

bool AguardandoRetorno(const QString& chave, int nSeq)
{
    return ChaveValida(chave) &&
           PedidoAguardando(NomePedido(chave, nSeq), NomeResposta(chave, nSeq),
                            [](const QString& r) { return RespostaCompleta(r) && Registrada(StatusResposta(r)); });
}

QList<CartaArquivada> CartasArquivadas(const QString& chave)
{
    QList<CartaArquivada> cartas;
    if (!ChaveValida(chave) || Var.PastaAutorizados.isEmpty())
        return cartas;
    static const QRegularExpression mes(QStringLiteral("^\\d{6}$"));
    // The key's CNPJ may have letters.
    static const QRegularExpression nome(QStringLiteral("^\\d{6}[0-9A-Z]{12}\\d{26}_(\\d{2})-procEventoNfe\\.xml$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString raiz = fs::Resolve(Var.PastaAutorizados);
    // A letter is registered after its NF-e: the month folders (MMYYYY) before the key's month
    // (its AAMM) hold none, and years of them are not listed each time the window shows a note.
    const QString desde = QStringLiteral("20") + chave.mid(2, 4);
    for (const QString& pasta : QDir(raiz).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!mes.match(pasta).hasMatch() || pasta.mid(2, 4) + pasta.left(2) < desde)
            continue;
        for (const QString& arquivo : fs::ListFiles(fs::Join(raiz, pasta), chave + "_*-procEventoNfe.xml")) {
            const auto m = nome.match(arquivo);
            if (!m.hasMatch())
                continue;
            xml::Document d;
            if (!CarregaResposta(d, fs::Join(fs::Join(raiz, pasta), arquivo)) ||
                !Registrada(d.SelectSingleNode(QStringLiteral("//retEvento/infEvento/cStat")).text().trimmed()) ||
                d.SelectSingleNode(QStringLiteral("//evento/infEvento/tpEvento")).text().trimmed() !=
                    QLatin1String("110110"))
                continue;
            const QString dh = d.SelectSingleNode(QStringLiteral("//evento/infEvento/dhEvento")).text().trimmed();
            CartaArquivada c;
            c.nSeq = m.captured(1).toInt();
            c.data = QDate::fromString(dh.left(10), QStringLiteral("yyyy-MM-dd"));
            c.hora = dh.mid(11, 8);
            c.texto = d.SelectSingleNode(QStringLiteral("//evento/infEvento/detEvento/xCorrecao")).text();
            if (c.nSeq >= 1 && c.nSeq <= kSequenciaMaxima && c.data.isValid())
                cartas.append(c);
        }
    }
    std::sort(cartas.begin(), cartas.end(), [](const auto& a, const auto& b) { return a.nSeq < b.nSeq; });
    return cartas;
}

int RegistraCartasArquivadas(db::Database& dados, const QString& serie, const QString& nf, const QString& chave)
{
    int n = 0;
    for (const CartaArquivada& c : CartasArquivadas(chave))
        if (!CartaGravada(dados, serie, nf, c.nSeq) && GravaCarta(dados, serie, nf, c.nSeq, c.data, c.hora, c.texto))
            ++n;
    return n;
}

QString Sequencia(int nSeq) { return vb::Format(nSeq, QStringLiteral("00")); }

QString ArquivoPedido(const QString& chave, int nSeq) { return Var.PastaEnvio + NomePedido(chave, nSeq); }
QString NomeResposta(const QString& chave, int nSeq) { return chave + "-" + Sequencia(nSeq) + "-ret-env-cce.xml"; }
QString NomeErro(const QString& chave, int nSeq) { return chave + "-" + Sequencia(nSeq) + "-ret-env-cce.err"; }

QString ArquivoEvento(const QString& anoMes, const QString& chave, int nSeq)
{
    return fs::Resolve(Var.PastaAutorizados + anoMes + "/" + chave + "_" + Sequencia(nSeq) + "-procEventoNfe.xml");
}
QString PdfEvento(const QString& anoMes, const QString& chave, int nSeq)
{
    return fs::Resolve(Var.PastaAutorizados + anoMes + "/" + chave + "_" + Sequencia(nSeq) + "-procEventoNfe.pdf");
}
QString ArquivoNfe(const QString& anoMes, const QString& chave)
{
    return fs::Resolve(Var.PastaAutorizados + anoMes + "/" + chave + "-ProcNfe.xml");
}

QString ProcuraEvento(const QString& mesCarta, const QString& chave, int nSeq, const QDate& emissao)
{
    if (!ChaveValida(chave) || nSeq < 1)
        return {};
    const QString naCarta = ArquivoEvento(mesCarta, chave, nSeq);
    if (!mesCarta.isEmpty() && fs::FileExists(naCarta))
        return fs::Resolve(naCarta);
    return ProcuraEventoArquivado(chave, QFileInfo(naCarta).fileName(), emissao).value_or(QString());
}

QString CopiaEmailXml(const QString& numero) { return acbr::Pasta() + "anexos/cce_" + numero + ".xml"; }
QString CopiaEmailPdf(const QString& numero) { return acbr::Pasta() + "anexos/cce_" + numero + ".pdf"; }

bool RespostaCompleta(const QString& caminho) { return fs::EndsWith(caminho, "</retEnvEvento>"); }

QString StatusResposta(const QString& caminho)
{
    xml::Document d;
    if (!CarregaResposta(d, caminho))
        return {};
    return d.SelectSingleNode(QStringLiteral("//retEvento/infEvento/cStat")).text().trimmed();
}

bool Registrada(const QString& status) { return status == QLatin1String("135") || status == QLatin1String("136"); }

QString LinhaCondicoesUso() { return QStringLiteral("<xCondUso>") + kCondUso + QStringLiteral("</xCondUso>"); }

QString TextoCondicoesUso() { return kCondUso.left(kCondUso.size() - 1); }

std::optional<Falha> ConfereEntradas(const Entradas& e)
{
    if (!vb::IsNumeroDigitado(e.nrev) || e.dtev.trimmed().isEmpty() || e.hrev.trimmed().isEmpty())
        return Falha{kDadosIncompletos, 48};
    if (!vb::DataDigitada(e.dtev, clk::Date()))
        return Falha{campos::TextoDataInvalida(QStringLiteral("Data"), e.dtev), 48};
    if (!vb::HoraDigitada(e.hrev))
        return Falha{campos::TextoHoraInvalida(QStringLiteral("Hora"), e.hrev), 48};
    const double n = vb::CNumeroDigitado(e.nrev);
    if (n != vb::Int(n) || n < 1 || n > kSequenciaMaxima)
        return Falha{QStringLiteral("Erro! O número do evento deve estar entre 1 e 20!"), 48};
    if (e.texto.size() < kTextoMinimo || e.texto.size() > kTextoMaximo)
        return Falha{QStringLiteral("Erro! O texto de correção deve ter entre 15 e 1000 caracteres!"), 48};
    return std::nullopt;
}

QString NormalizaTexto(const QString& texto) { return vb::Trim(rotinas::TiraAcentos(texto)); }

QString TextoDoPedido(const QString& texto)
{
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return NormalizaTexto(t.replace(u'\n', QStringLiteral("\r\n")));
}

bool MesmoTexto(const QString& registrado, const QString& pedido)
{
    const QString tag = QStringLiteral("xCorrecao");
    return Elemento(tag, TextoDoPedido(registrado)) == Elemento(tag, TextoDoPedido(pedido));
}

std::optional<QString> TextoGravado(db::Database& dados, const QString& serie, const QString& nf, int nSeq)
{
    auto rs = dados.OpenRecordset(QStringLiteral("select texto from cartacorr where serie = ? and nf = ? and nrev = ?"),
                                  {serie, nf, nSeq});
    if (rs.Eof())
        return std::nullopt;
    return rs["texto"].toString();
}

QStringList LinhasPedido(const Pedido& p)
{
    EventoNfe e;
    e.tpEvento = QStringLiteral("110110");
    e.chave = p.chave;
    e.sufixoId = Sequencia(p.nSeq);
    e.nSeqEvento = QString::number(p.nSeq);
    e.cOrgao = p.cOrgao;
    e.tpAmb = p.tpAmb;
    e.cnpj = p.cnpj;
    e.dhEvento = DataHoraEvento(p.data, p.hora, p.horarioVerao);
    e.descEvento = QStringLiteral("Carta de Correcao");
    e.detalhe << Elemento(QStringLiteral("xCorrecao"), p.texto) << LinhaCondicoesUso();
    return LinhasEvento(e);
}

bool CartaGravada(db::Database& dados, const QString& serie, const QString& nf, int nSeq)
{
    return dados.Scalar(QStringLiteral("select count(*) from cartacorr where serie = ? and nf = ? and nrev = ?"),
                        {serie, nf, nSeq})
               .toInt() > 0;
}

static bool GravaCartaUmaVez(db::Database& dados, const QString& serie, const QString& nf, int nSeq, const QDate& data,
                             const QString& hora, const QString& texto)
{
    db::Transaction t(dados.shared_from_this());
    const int n = dados.Execute(
        QStringLiteral("insert into cartacorr (serie, nf, nrev, dtev, hrev, texto) select ?, ?, ?, ?, ?, ? "
                       "where not exists (select 1 from cartacorr where serie = ? and nf = ? and nrev = ?)"),
        {serie, nf, nSeq, db::DateIso(data), hora, texto, serie, nf, nSeq});
    estado::EncerraEntregas(dados, estado::Pedido::CartaCorrecao, serie, nf, QStringLiteral("carta registrada"), nSeq);
    t.Commit();
    return n == 1;
}

bool GravaCarta(db::Database& dados, const QString& serie, const QString& nf, int nSeq, const QDate& data,
                const QString& hora, const QString& texto)
{
    // Another workstation's short writes may keep the file a while: tried again whole.
    return db::Repete(dados.shared_from_this(),
                      [&] { return GravaCartaUmaVez(dados, serie, nf, nSeq, data, hora, texto); });
}

QStringList LinhasResposta(const QString& caminho)
{
    // Shown in the window's list: only its start is read (an answer may be of any size).
    QStringList out;
    const auto inicio = estado::LeInicioDoRelatorio(caminho);
    if (!inicio)
        return out;
    for (QString linha : QString::fromUtf8(inicio->texto).split(u'\n')) {
        if (linha.endsWith(u'\r'))
            linha.chop(1);
        const QStringList partes = linha.split(QStringLiteral("<cStat>"));
        for (int i = 2; i < partes.size(); ++i)
            out << partes.at(i);
    }
    return out;
}

QStringList LinhasErro(const QString& caminho) { return estado::LinhasDoRelatorio(caminho); }

}  // namespace nfe::cce
