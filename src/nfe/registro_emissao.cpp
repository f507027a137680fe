#include "nfe/registro_emissao.h"

#include "platform/vb.h"

namespace nfe {

bool StatusAutorizada(const QString& status) { return status.trimmed() == QLatin1String("100"); }

bool StatusDenegada(const QString& status)
{
    const QString s = status.trimmed();
    return s == QLatin1String("110") || s == QLatin1String("205");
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

}  // namespace nfe
