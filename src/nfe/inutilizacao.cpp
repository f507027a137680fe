#include "nfe/inutilizacao.h"

#include "nfe/entregas_nfe.h"
#include "nfe/estado_inutilizacao.h"
#include "nfe/monitor_pastas.h"
#include "nfe/vigencia_regras.h"
#include "registers/tabibge.h"
#include "platform/xml.h"

#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/variaveis.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace nfe::inut {

namespace {

std::optional<QString> semZeros(const QString& texto, int maximo, bool zeroValido)
{
    if (texto.isEmpty() || texto.size() > maximo ||
        !std::all_of(texto.begin(), texto.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const QString v = QString::number(texto.toLongLong());
    if (v == QLatin1String("0") && !zeroValido)
        return std::nullopt;
    return v;
}

}  // namespace

std::optional<QString> Serie(const QString& texto) { return semZeros(texto, 3, true); }
std::optional<QString> Numero(const QString& texto) { return semZeros(texto, 9, false); }

QString Identificador(const Pedido& p)
{
    return p.cUF + p.hoje.toString(QStringLiteral("yy")) + text::DocumentoSemMascara(p.cnpj) + QStringLiteral("55") +
           vb::Format(p.serie, QStringLiteral("000")) + vb::Format(p.numero, QStringLiteral("000000000")) +
           vb::Format(p.numero, QStringLiteral("000000000"));
}

QStringList LinhasPedido(const Pedido& p)
{
    return {QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
            QStringLiteral("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"),
            QStringLiteral("<infInut Id=\"ID") + Identificador(p) + QStringLiteral("\">"),
            QStringLiteral("<tpAmb>") + p.tpAmb + QStringLiteral("</tpAmb>"),
            QStringLiteral("<xServ>INUTILIZAR</xServ>"),
            QStringLiteral("<cUF>") + p.cUF + QStringLiteral("</cUF>"),
            QStringLiteral("<ano>") + p.hoje.toString(QStringLiteral("yy")) + QStringLiteral("</ano>"),
            QStringLiteral("<CNPJ>") + text::DocumentoSemMascara(p.cnpj) + QStringLiteral("</CNPJ>"),
            QStringLiteral("<mod>55</mod>"),
            QStringLiteral("<serie>") + p.serie + QStringLiteral("</serie>"),
            QStringLiteral("<nNFIni>") + p.numero + QStringLiteral("</nNFIni>"),
            QStringLiteral("<nNFFin>") + p.numero + QStringLiteral("</nNFFin>"),
            QStringLiteral("<xJust>Ocorreu uma falha no sistema que pulou a sequencia de numeracao</xJust>"),
            QStringLiteral("</infInut>"),
            QStringLiteral("</inutNFe>")};
}

QString ArquivoPedido(const QString& id) { return Var.PastaEnvio + id + "-ped-inu.xml"; }
QString ArquivoResposta(const QString& id) { return Var.PastaRetorno + id + "-inu.txt"; }
QString ArquivoErro(const QString& id) { return Var.PastaRetorno + id + "-inu.err"; }
QString ArquivoConfirmacao(const QDate& hoje, const QString& id)
{
    return Var.PastaAutorizados + hoje.toString(QStringLiteral("MMyyyy")) + "/" + id + "-ProcInutNfe.xml";
}

QStringList LinhasResposta(const QString& caminho)
{
    // Its last line, of what a window shows of it: a text answer of any size is never read whole.
    const auto inicio = estado::LeInicioDoRelatorio(caminho);
    if (!inicio)
        return {};
    QByteArray bytes = inicio->texto;
    const bool utf8 = bytes.startsWith("\xEF\xBB\xBF");
    if (utf8)
        bytes.remove(0, 3);
    while (bytes.endsWith('\x1A'))  // the end-of-file marks an older writer leaves
        bytes.chop(1);
    static const QRegularExpression fim(QStringLiteral("\r\n|\r|\n"));
    QStringList linhas = (utf8 ? QString::fromUtf8(bytes) : text::DecodeCp1252(bytes)).split(fim);
    if (linhas.size() > 1 && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas.last().split(u';');
}

bool InutilizacaoArquivadaAceita(const QString& caminho, const QString& cnpj, const QString& serie,
                                 const QString& numero, const QString& tpAmb)
{
    const auto bytes = LeRespostaInteira(caminho);
    xml::Document doc;
    if (!bytes || bytes->trimmed().isEmpty() || !doc.LoadUtf8(*bytes))
        return false;
    // The request's and the answer's identification: each one given must be this voiding's.
    auto mesmoNumero = [](const QString& a, const QString& b) {
        const auto x = Numero(a.trimmed()), y = Numero(b);
        return x && y && *x == *y;
    };
    bool aceita = false, identificada = false;
    for (const xml::Node& inf : doc.SelectNodes(QStringLiteral("//infInut"))) {
        const QString c = inf.child(QStringLiteral("CNPJ")).text().trimmed();
        const QString se = inf.child(QStringLiteral("serie")).text().trimmed();
        const QString ini = inf.child(QStringLiteral("nNFIni")).text().trimmed();
        const QString fim = inf.child(QStringLiteral("nNFFin")).text().trimmed();
        if ((!c.isEmpty() && c != cnpj) || (!se.isEmpty() && Serie(se) != Serie(serie)) ||
            (!ini.isEmpty() && !mesmoNumero(ini, numero)) || (!fim.isEmpty() && !mesmoNumero(fim, numero)))
            return false;
        identificada = identificada || (!c.isEmpty() && !se.isEmpty() && !ini.isEmpty());
        const xml::Node pai = inf.SelectSingleNode(QStringLiteral(".."));
        if (pai.name() == QLatin1String("retInutNFe") &&
            inf.child(QStringLiteral("cStat")).text().trimmed() == QLatin1String("102") &&
            inf.child(QStringLiteral("tpAmb")).text().trimmed() == tpAmb.trimmed())
            aceita = true;
    }
    return aceita && identificada;
}

QDate DiaDoRecebimento(const QString& dhRecbto)
{
    const QString t = dhRecbto.trimmed();
    // A date and a time, never a bare date or any other piece of the answer.
    if (t.size() < 16 || t.at(10) != u'T')
        return {};
    const QDateTime lido = QDateTime::fromString(t, Qt::ISODate);
    // The day in the offset the authority wrote: the day of its receipt where it stands.
    return lido.isValid() ? lido.date() : QDate();
}

QDate DiaDoProtocoloArquivado(const QString& caminho)
{
    const auto bytes = LeRespostaInteira(caminho);
    xml::Document doc;
    if (!bytes || bytes->trimmed().isEmpty() || !doc.LoadUtf8(*bytes))
        return {};
    for (const xml::Node& inf : doc.SelectNodes(QStringLiteral("//infInut")))
        if (inf.SelectSingleNode(QStringLiteral("..")).name() == QLatin1String("retInutNFe"))
            return DiaDoRecebimento(inf.child(QStringLiteral("dhRecbto")).text());
    return {};
}

QDate DiaDoProtocoloResposta(const QString& caminho)
{
    // Status and text come first; the receipt is the piece that reads as a date and a time.
    const QStringList pecas = LinhasResposta(caminho);
    for (qsizetype i = 2; i < pecas.size(); ++i)
        if (const QDate dia = DiaDoRecebimento(pecas.at(i)); dia.isValid())
            return dia;
    return {};
}

int RegistraInutilizacoesArquivadas(db::Database& dados, const QDate& hoje)
{
    // The voidings out first: an answer that the number is voided already (563, 256) is filed
    // nowhere else.
    const int respondidas = RegistraRespostas(dados.shared_from_this(), hoje);
    if (Var.PastaAutorizados.isEmpty())
        return respondidas;
    auto empresa = dados.OpenRecordset(QStringLiteral("select cpf from empresa"));
    const QString cnpj = empresa.Eof() ? QString() : text::DocumentoSemMascara(empresa["cpf"].toString());
    if (cnpj.size() != 14)
        return respondidas;
    // State, year, CNPJ, model 55, series, first and last number: the identifier the request
    // was named after. The window voids one number at a time.
    static const QRegularExpression nome(QStringLiteral("^\\d{4}([0-9A-Z]{12}\\d{2})55(\\d{3})(\\d{9})(\\d{9})-ProcInutNfe\\.xml$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression mes(QStringLiteral("^\\d{6}$"));
    const QString raiz = fs::Resolve(Var.PastaAutorizados);
    int n = 0;
    for (const QString& pasta : QDir(raiz).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!mes.match(pasta).hasMatch())
            continue;
        for (const QString& arquivo : fs::ListFiles(fs::Join(raiz, pasta), QStringLiteral("*-ProcInutNfe.xml"))) {
            const auto m = nome.match(arquivo);
            if (!m.hasMatch() || m.captured(1) != cnpj || m.captured(3) != m.captured(4))
                continue;
            const auto serie = Serie(m.captured(2));
            const auto numero = Numero(m.captured(3));
            if (!serie || !numero
                || dados.Scalar(QStringLiteral("select count(*) from nf_dados where serie = ? and nfnr = ? and ok = 'I'"),
                                {*serie, *numero})
                           .toInt()
                       > 0)
                continue;
            // Recorded from what the archive says, never from its name alone, and only where the
            // number's state allows it.
            if (RegistraArquivada(dados.shared_from_this(), fs::Join(fs::Join(raiz, pasta), arquivo), *serie, *numero,
                                  hoje)
                    .isEmpty())
                ++n;
        }
    }
    return respondidas + n;
}

namespace {

// The services the table's lines say a state ended: rule 998 ("Serviço desativado") of the
// voiding's root, one line per state, its dates those of the act that ended it.
QList<ServicoEncerrado> ServicosDasVigencias(const std::vector<VigenciaRegra>& linhas)
{
    QList<ServicoEncerrado> servicos;
    for (const VigenciaRegra& v : linhas) {
        if (v.numero != 998 || v.raiz != QLatin1String("inutNFe"))
            continue;
        ServicoEncerrado e;
        e.uf = v.uf.toUpper();
        e.cUF = tabibge::CodigoUF(e.uf);
        e.servico = v.codigo;
        e.producao = v.producao;
        e.homologacao = v.homologacao;
        e.fonte = v.fonte;
        if (e.producao.isValid() && e.homologacao.isValid() && !e.cUF.isEmpty())
            servicos << e;
    }
    return servicos;
}

}  // namespace

QList<ServicoEncerrado> LeServicosEncerrados(const QByteArray& texto)
{
    return ServicosDasVigencias(LeVigencias(texto));
}

const QList<ServicoEncerrado>& ServicosEncerrados()
{
    static const QList<ServicoEncerrado> tabela = ServicosDasVigencias(VigenciasRegras());
    return tabela;
}

std::optional<ServicoEncerrado> InutilizacaoEncerrada(const QString& cUF, const QDate& dia, const QString& tpAmb,
                                                      const QList<ServicoEncerrado>* tabela)
{
    const QString uf = cUF.trimmed();
    for (const ServicoEncerrado& s : tabela ? *tabela : ServicosEncerrados())
        if (s.servico == QLatin1String("inutilizacao") && s.cUF == uf && dia.isValid() && dia >= s.Desde(tpAmb))
            return s;
    return std::nullopt;
}

QString AvisoInutilizacaoEncerrada(const ServicoEncerrado& s, const QString& tpAmb)
{
    return QStringLiteral("A SEFAZ de %1 encerrou a inutilização de numeração da NF-e em %2 (%3): toda inutilização "
                          "pedida é rejeitada com 998 (Serviço desativado).\r\n"
                          "Um número que ainda pode ser usado recebe a próxima NF-e da série. Um número que não será "
                          "usado fica como lacuna da numeração: registre-o como não utilizado; a numeração passa por "
                          "ele e os arquivos fiscais não o declaram.")
        .arg(s.uf, s.Desde(tpAmb).toString(QStringLiteral("dd/MM/yyyy")), s.fonte);
}

}  // namespace nfe::inut
