#include "nfe/registro_emissao.h"

#include "invoice/chave_acesso.h"
#include "invoice/item_nota.h"
#include "nfe/cancelamento.h"
#include "nfe/monitor_pastas.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "platform/xml.h"
#include "shell/variaveis.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace nfe {

bool StatusAutorizada(const QString& status)
{
    const QString st = status.trimmed();
    return st == QLatin1String("100") || st == QLatin1String("150");
}

bool StatusDenegada(const QString& status)
{
    static const QStringList denegacoes = {QStringLiteral("110"), QStringLiteral("205"), QStringLiteral("301"),
                                           QStringLiteral("302"), QStringLiteral("303")};
    return denegacoes.contains(status.trimmed());
}

static ResultadoRegistro RegistraResultadoEmissaoUmaVez(const db::DatabasePtr& banco, const DadosRegistro& d)
{
    ResultadoRegistro r;
    const QString status = d.status.trimmed();
    const bool autorizada = StatusAutorizada(status);
    // Both masks drop the leading zeros; they differ only for the number 0.
    const QString nfnr = vb::Format(d.numero, autorizada ? QStringLiteral("##############0")
                                                         : QStringLiteral("###############"));
    const QString nfnrControle = vb::Format(d.numero, QStringLiteral("###############"));

    // A denial gives back the stock the items took: the register is attached before the
    // transaction, which cannot attach a file.
    const auto cadastro = saida::CadastroProdutos::Atual();
    std::optional<saida::ProdutosDaNota> produtos;
    if (!autorizada)
        produtos.emplace(*banco, cadastro);
    db::Transaction t(banco);
    QVariant cdcli = d.cdcli;
    QString nmcli = d.nmcli;
    auto nota = banco->OpenRecordset(QStringLiteral("select * from nf_dados where nfnr = ? and serie = ?"),
                                     {nfnr, d.serie});
    if (nota.Eof())
        return r;  // nothing to record: the numbering row is left as it is too
    {
        r.notaEncontrada = true;
        if (!d.temCliente) {
            cdcli = nota["cdcli"].value();
            nmcli = nota["nmcli"].toString();
        }
        // Given back once: not again for an invoice already denied, nor for one whose
        // cancellation or voiding gave it back.
        const QString antes = nota["ok"].toString().trimmed().toUpper();
        const bool devolve = !autorizada && antes != QLatin1String("D") && antes != QLatin1String("C") &&
                             antes != QLatin1String("I");
        nota.Edit();
        nota["processada"] = "S";
        nota["ok"] = autorizada ? "S" : "D";
        nota["st"] = status.left(3);
        nota["idnf"] = d.idnf.left(100);
        if (ChaveValida(d.chave))
            nota["Chave"] = d.chave;
        nota.Update();
        if (devolve)
            saida::DevolveEstoqueDaNota(*banco, cadastro, *produtos, d.serie, nfnr);
    }
    auto controle = banco->OpenRecordset(
        QStringLiteral("select * from nf_controle where serie = ? and nfnr = ?"), {d.serie, nfnrControle});
    if (!controle.Eof()) {
        r.controleEncontrado = true;
        controle.Edit();
        controle["cdcli"] = cdcli;
        controle["nmcli"] = autorizada ? nmcli.left(40) : QStringLiteral("DENEGADA");
        controle["ok"] = "S";
        controle.Update();
    }
    t.Commit();
    return r;
}

ResultadoRegistro RegistraResultadoEmissao(const db::DatabasePtr& banco, const DadosRegistro& d)
{
    // Another workstation's short writes may keep the file a while: the record is tried again whole.
    return db::Repete(banco, [&] { return RegistraResultadoEmissaoUmaVez(banco, d); });
}

std::optional<QString> StatusProtocoloArquivado(const QString& caminho, const QString& elementoChave,
                                                const QString& chave, QString* ambiente)
{
    if (!ChaveValida(chave) || caminho.isEmpty() || !fs::FileExists(caminho))
        return std::nullopt;
    const auto bytes = text::ReadAllBytes(fs::Resolve(caminho));
    if (!bytes || bytes->trimmed().isEmpty())
        return std::nullopt;
    xml::Document doc;
    if (!doc.LoadUtf8(*bytes))
        return std::nullopt;  // cut short, or no XML at all
    static const QRegularExpression codigo(QStringLiteral("^\\d{3}$"));
    for (const xml::Node& prot : doc.SelectNodes(QStringLiteral("//infProt"))) {
        if (prot.child(elementoChave).text().trimmed() != chave)
            continue;
        const QString st = prot.child(QStringLiteral("cStat")).text().trimmed();
        if (codigo.match(st).hasMatch()) {
            if (ambiente)
                *ambiente = prot.child(QStringLiteral("tpAmb")).text().trimmed();
            return st;
        }
    }
    return std::nullopt;
}

QStringList ChavesDaNota(const QString& chave)
{
    const QString c = chave.trimmed();
    if (!ChaveValida(c))
        return {};
    QStringList chaves{c};
    for (const QString& tipo : {QStringLiteral("1"), QStringLiteral("2")}) {
        const QString gemea = saida::ChaveComTipoEmissao(c, tipo);
        if (!gemea.isEmpty() && !chaves.contains(gemea))
            chaves << gemea;
    }
    return chaves;
}

std::optional<DesfechoArquivado> ProcuraDesfechoArquivado(const QStringList& chaves, const QStringList& meses,
                                                          QStringList* ilegiveis)
{
    auto naoLido = [ilegiveis](const QString& caminho) {
        if (ilegiveis && !ilegiveis->contains(caminho))
            ilegiveis->append(caminho);
    };
    if (!Var.PastaAutorizados.isEmpty())
        for (const QString& mes : meses)
            for (const QString& chave : chaves) {
                if (!ChaveValida(chave))
                    continue;
                const QString autorizado = fs::Resolve(ArquivoAutorizado(mes, chave));
                if (!fs::FileExists(autorizado))
                    continue;
                // A denial filed among the authorised is still a denial; a refusal or another
                // key's protocol there is no outcome of this invoice.
                const auto st = StatusProtocoloArquivado(autorizado, QStringLiteral("chNFe"), chave);
                if (st && (StatusAutorizada(*st) || StatusDenegada(*st)))
                    return DesfechoArquivado{*st, QFileInfo(autorizado).fileName(), chave};
                naoLido(autorizado);
            }
    if (!Var.PastaEnviados.isEmpty())
        for (const QString& mes : meses)
            for (const QString& chave : chaves) {
                if (!ChaveValida(chave))
                    continue;
                const QString denegado = fs::Resolve(ArquivoDenegado(mes, chave));
                if (!fs::FileExists(denegado))
                    continue;
                const auto st = StatusProtocoloArquivado(denegado, QStringLiteral("chNFe"), chave);
                if (st && StatusDenegada(*st))
                    return DesfechoArquivado{*st, QFileInfo(denegado).fileName(), chave};
                naoLido(denegado);
            }
    return std::nullopt;
}
QStringList MesesDaNota(const QVariant& dte, const QString& chave)
{
    QStringList meses;
    const QString data = dte.toString();
    if (!data.trimmed().isEmpty() && vb::IsDate(data))
        meses << cancelamento::AnoMes(vb::CDate(data));
    if (ChaveValida(chave)) {
        // Digits 3 to 6 of the key: year and month of the emission (YYMM).
        const QString daChave = chave.mid(4, 2) + QStringLiteral("20") + chave.mid(2, 2);
        if (!meses.contains(daChave))
            meses << daChave;
    }
    return meses;
}

static std::optional<DesfechoArquivado> RegistraDesfechoDaLinha(const db::DatabasePtr& banco, db::Recordset& nota,
                                                                 QStringList* ilegiveis)
{
    const QString chave = nota["Chave"].toString().trimmed();
    const auto desfecho = ProcuraDesfechoArquivado(ChavesDaNota(chave), MesesDaNota(nota["dte"].value(), chave), ilegiveis);
    if (!desfecho)
        return std::nullopt;
    DadosRegistro d;
    d.numero = nota["nfnr"].toString();
    d.serie = nota["serie"].toString();
    d.status = desfecho->status;
    // As the follow-up records it: the authorised XML's name, nothing for a denial.
    d.idnf = StatusAutorizada(desfecho->status) ? desfecho->arquivo : QString();
    if (desfecho->chave != chave)
        d.chave = desfecho->chave;
    if (!RegistraResultadoEmissao(banco, d).notaEncontrada)
        return std::nullopt;
    return desfecho;
}

// Not final, whatever processada holds: the invoice window leaves it empty.
static const char* const kSemDesfecho =
    "select * from nf_dados where (ok = 'N' or ok is null) "
    "and upper(trim(coalesce(processada, ''))) not in ('S', 'D', 'I')";

QString CondicaoNotaPendente()
{
    return QStringLiteral("ok = 'N' and (processada = 'N' or (trim(coalesce(processada, '')) = '' and tpems is not null))");
}

std::optional<DesfechoArquivado> RegistraDesfechoArquivado(const db::DatabasePtr& banco, const QString& serie,
                                                           const QString& numero, QStringList* ilegiveis)
{
    auto nota = banco->OpenRecordset(QString::fromLatin1(kSemDesfecho) + QStringLiteral(" and serie = ? and nfnr = ?"),
                                     {serie, numero});
    if (nota.Eof())
        return std::nullopt;
    return RegistraDesfechoDaLinha(banco, nota, ilegiveis);
}

int RegistraDesfechosArquivados(const db::DatabasePtr& banco, QStringList* ilegiveis)
{
    if (Var.PastaAutorizados.isEmpty() && Var.PastaEnviados.isEmpty())
        return 0;
    // The rows first, then each recorded on its own (its own transaction). Only a key can have
    // an answer filed under it.
    QList<std::pair<QString, QString>> pendentes;
    auto nota = banco->OpenRecordset(QString::fromLatin1(kSemDesfecho) + QStringLiteral(" order by serie, nfnr"));
    for (; !nota.Eof(); nota.MoveNext())
        if (ChaveValida(nota["Chave"].toString().trimmed()))
            pendentes.append({nota["serie"].toString(), nota["nfnr"].toString()});
    int n = 0;
    for (const auto& [serie, numero] : pendentes)
        if (RegistraDesfechoArquivado(banco, serie, numero, ilegiveis))
            ++n;
    return n;
}

QString AvisoArquivosIlegiveis(const QStringList& ilegiveis)
{
    if (ilegiveis.isEmpty())
        return {};
    return QStringLiteral("Atenção! Os arquivos abaixo, deixados pelo monitor da NF-e, não trazem a autorização nem a "
                          "denegação da NF-e do seu nome (vazios, incompletos, de outra chave ou de uma rejeição): o "
                          "resultado não foi gravado. Consulte a situação da NF-e (CONSULTAR NFe).\r\n") +
           ilegiveis.join(QStringLiteral("\r\n"));
}

std::optional<QString> RegistraConsultaSituacao(const db::DatabasePtr& banco, const QString& chave,
                                                const QString& resposta)
{
    const auto st = StatusProtocoloArquivado(resposta, QStringLiteral("chNFe"), chave);
    if (!st || (!StatusAutorizada(*st) && !StatusDenegada(*st)))
        return std::nullopt;
    // The invoice is found under any key the program wrote for its number.
    for (const QString& k : ChavesDaNota(chave)) {
        auto nota = banco->OpenRecordset(QString::fromLatin1(kSemDesfecho) + QStringLiteral(" and Chave = ?"), {k});
        if (nota.Eof())
            continue;
        DadosRegistro d;
        d.numero = nota["nfnr"].toString();
        d.serie = nota["serie"].toString();
        d.status = *st;
        if (k != chave)
            d.chave = chave;
        if (StatusAutorizada(*st))
            for (const QString& mes : MesesDaNota(nota["dte"].value(), chave))
                if (!Var.PastaAutorizados.isEmpty() && fs::FileExists(ArquivoAutorizado(mes, chave))) {
                    d.idnf = QFileInfo(fs::Resolve(ArquivoAutorizado(mes, chave))).fileName();
                    break;
                }
        nota.Close();
        if (RegistraResultadoEmissao(banco, d).notaEncontrada)
            return st;
        return std::nullopt;
    }
    return std::nullopt;
}

QString MotivoNotaFechada(const db::DatabasePtr& banco, const QString& serie, const QString& numero)
{
    const QString s = serie.trimmed();
    const QString n = vb::IsNumeric(numero.trimmed()) ? QString::number(vb::CLng(numero.trimmed())) : numero.trimmed();
    RegistraDesfechoArquivado(banco, s, n);
    auto nota = banco->OpenRecordset(QStringLiteral("select ok, processada, st, Chave from nf_dados where nfnr = ? and serie = ?"),
                                     {n, s});
    if (nota.Eof())
        return {};
    const QString naoPode = QStringLiteral(" Não pode alterar nem transmitir novamente!");
    const QString ok = nota["ok"].toString().trimmed().toUpper();
    if (ok == QLatin1String("S") || nota["processada"].toString().trimmed().toUpper() == QLatin1String("S"))
        return QStringLiteral("Nota Fiscal Já Autorizada Pela SEFAZ!") + naoPode;
    if (ok == QLatin1String("C"))
        return QStringLiteral("Nota Fiscal Cancelada!") + naoPode;
    if (ok == QLatin1String("D"))
        return QStringLiteral("Nota Fiscal Denegada!") + naoPode;
    if (ok == QLatin1String("I"))
        return QStringLiteral("Nota Fiscal Inutilizada!") + naoPode;
    bool aguardando = nota["st"].toString().trimmed() == QLatin1String("105");
    auto existe = [](const QString& pasta, const QString& resto) {
        return !pasta.isEmpty() && fs::FileExists(pasta + resto);
    };
    for (const QString& k : ChavesDaNota(nota["Chave"].toString()))
        aguardando = aguardando || existe(Var.PastaEnvio, k + "-nfe.xml") ||
                     existe(Var.PastaEnviados, "emprocessamento/" + k + "-nfe.xml") ||
                     existe(Var.PastaAutorizados, "emprocessamento/" + k + "-nfe.xml");
    if (aguardando)
        return QStringLiteral("Nota Fiscal aguardando o retorno da SEFAZ!") + naoPode +
               QStringLiteral("\r\nConsulte a situação da NF-e ou aguarde o retorno.");
    return {};
}

}  // namespace nfe
