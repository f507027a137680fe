#include "invoice/numeracao_nota.h"

#include "platform/vb.h"

#include <QThread>

namespace saida {

std::optional<QString> SerieDaLinha(const QString& linha)
{
    const QString tres = linha.left(3);
    if (!vb::IsNumeric(tres))
        return std::nullopt;
    return vb::Format(tres, "##0");
}

qint64 ProximoNumero(db::Database& banco, const QString& serie)
{
    qint64 n = 1;
    auto rs = banco.OpenRecordset(QStringLiteral("select nfnr from nf_controle where serie = ?"), {serie});
    for (; !rs.Eof(); rs.MoveNext()) {
        bool ok = false;
        const qint64 v = rs["nfnr"].toString().trimmed().toLongLong(&ok);
        if (ok && n <= v)
            n = v + 1;
    }
    return n;
}

qint64 TomaNumero(const db::DatabasePtr& banco, const NovoNumero& d)
{
    // Another workstation may hold the write lock longer than the busy timeout, or (one that
    // takes no lock) add the same number first: try again a few times.
    constexpr int tentativas = 8;
    for (int i = 1;; ++i) {
        try {
            db::Transaction t(banco);
            const qint64 n = ProximoNumero(*banco, d.serie);
            auto rs = banco->OpenRecordset(QStringLiteral("select * from nf_controle where 0 = 1"));
            rs.AddNew();
            rs["nfnr"] = QString::number(n);
            rs["serie"] = d.serie;
            rs["dte"] = db::DateIso(d.dte);
            rs["cdcli"] = 0;
            if (!d.nmcli.isNull())
                rs["nmcli"] = d.nmcli;
            if (!d.operador.isNull())
                rs["operador"] = d.operador;
            rs["hora"] = d.hora.toString(QStringLiteral("HH:mm:ss"));
            rs["ok"] = "N";
            rs["tipo"] = d.tipo;
            rs.Update();
            t.Commit();
            return n;
        } catch (const db::DbError& e) {
            const bool conflito = e.kind() == db::ErrorKind::Constraint || e.kind() == db::ErrorKind::Locked;
            if (!conflito || i >= tentativas)
                throw;
            QThread::msleep(20 * i);
        }
    }
}

}  // namespace saida
