#include "nfe/registro_emissao.h"

#include "nfe/cancelamento.h"
#include "nfe/monitor_pastas.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/variaveis.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace nfe {

bool StatusAutorizada(const QString& status) { return status.trimmed() == QLatin1String("100"); }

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
        nota.Edit();
        nota["processada"] = "S";
        nota["ok"] = autorizada ? "S" : "D";
        nota["st"] = status.left(3);
        nota["idnf"] = d.idnf.left(100);
        nota.Update();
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

// The protocol's status as filed: the last cStat of the file (an NF-e itself holds none, its
// protocol one).
static QString StatusArquivado(const QString& caminho)
{
    const auto bytes = text::ReadAllBytes(caminho);
    if (!bytes)
        return {};
    static const QRegularExpression cStat(QStringLiteral("<cStat>\\s*(\\d{3})\\s*</cStat>"));
    QString ultimo;
    for (auto it = cStat.globalMatch(QString::fromUtf8(*bytes)); it.hasNext();)
        ultimo = it.next().captured(1);
    return ultimo;
}

std::optional<DesfechoArquivado> ProcuraDesfechoArquivado(const QString& chave, const QStringList& meses)
{
    if (!ChaveValida(chave))
        return std::nullopt;
    for (const QString& mes : meses) {
        const QString autorizado = fs::Resolve(ArquivoAutorizado(mes, chave));
        if (!Var.PastaAutorizados.isEmpty() && fs::FileExists(autorizado)) {
            // A denial filed among the authorised is still a denial; any other protocol there
            // is the authorisation.
            const QString st = StatusArquivado(autorizado);
            return DesfechoArquivado{StatusDenegada(st) ? st : QStringLiteral("100"), QFileInfo(autorizado).fileName()};
        }
    }
    for (const QString& mes : meses) {
        const QString denegado = fs::Resolve(ArquivoDenegado(mes, chave));
        if (!Var.PastaEnviados.isEmpty() && fs::FileExists(denegado)) {
            const QString st = StatusArquivado(denegado);
            return DesfechoArquivado{StatusDenegada(st) ? st : QStringLiteral("110"), QFileInfo(denegado).fileName()};
        }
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

static std::optional<DesfechoArquivado> RegistraDesfechoDaLinha(const db::DatabasePtr& banco, db::Recordset& nota)
{
    const QString chave = nota["Chave"].toString().trimmed();
    const auto desfecho = ProcuraDesfechoArquivado(chave, MesesDaNota(nota["dte"].value(), chave));
    if (!desfecho)
        return std::nullopt;
    DadosRegistro d;
    d.numero = nota["nfnr"].toString();
    d.serie = nota["serie"].toString();
    d.status = desfecho->status;
    // As the follow-up records it: the authorised XML's name, nothing for a denial.
    d.idnf = StatusAutorizada(desfecho->status) ? desfecho->arquivo : QString();
    if (!RegistraResultadoEmissao(banco, d).notaEncontrada)
        return std::nullopt;
    return desfecho;
}

static const char* const kPendentes = "select * from nf_dados where ok = 'N' and processada = 'N'";

std::optional<DesfechoArquivado> RegistraDesfechoArquivado(const db::DatabasePtr& banco, const QString& serie,
                                                           const QString& numero)
{
    auto nota = banco->OpenRecordset(QString::fromLatin1(kPendentes) + QStringLiteral(" and serie = ? and nfnr = ?"),
                                     {serie, numero});
    if (nota.Eof())
        return std::nullopt;
    return RegistraDesfechoDaLinha(banco, nota);
}

int RegistraDesfechosArquivados(const db::DatabasePtr& banco)
{
    if (Var.PastaAutorizados.isEmpty() && Var.PastaEnviados.isEmpty())
        return 0;
    // The pending rows first, then each recorded on its own (its own transaction).
    QList<std::pair<QString, QString>> pendentes;
    auto nota = banco->OpenRecordset(QString::fromLatin1(kPendentes) + QStringLiteral(" order by serie, nfnr"));
    for (; !nota.Eof(); nota.MoveNext())
        pendentes.append({nota["serie"].toString(), nota["nfnr"].toString()});
    int n = 0;
    for (const auto& [serie, numero] : pendentes)
        if (RegistraDesfechoArquivado(banco, serie, numero))
            ++n;
    return n;
}

}  // namespace nfe
