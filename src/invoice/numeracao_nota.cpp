#include "invoice/numeracao_nota.h"

#include "platform/dialogs.h"
#include "platform/vb.h"
#include "shell/estacao.h"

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
    return ProximoNumero(banco, kCaixaNotas, serie);
}

qint64 ProximoNumero(db::Database& banco, const CaixaNumeracao& caixa, const QString& serie)
{
    qint64 n = 1;
    const QString coluna = QString::fromLatin1(caixa.numero);
    auto rs = banco.OpenRecordset(
        QStringLiteral("select %1 from %2 where serie = ?").arg(coluna, QString::fromLatin1(caixa.tabela)), {serie});
    for (; !rs.Eof(); rs.MoveNext()) {
        bool ok = false;
        const qint64 v = rs[coluna].toString().trimmed().toLongLong(&ok);
        if (ok && n <= v)
            n = v + 1;
    }
    return n;
}

namespace {

// Databases made before the claim column get it on first use.
void GaranteColunaEstacao(db::Database& banco)
{
    banco.EnsureSchema(QStringLiteral("select estacao from nf_controle where 0"),
                       {QStringLiteral("alter table nf_controle add column estacao TEXT")});
}

}  // namespace

qint64 TomaNumeroCaixa(const db::DatabasePtr& banco, const CaixaNumeracao& caixa, const QString& serie,
                       const std::function<void(db::Recordset&)>& preenche, qint64 maximo)
{
    // Another workstation may hold the write lock longer than the busy timeout, or (one that
    // takes no lock) add the same number first: try again a few times.
    constexpr int tentativas = 8;
    for (int i = 1;; ++i) {
        try {
            db::Transaction t(banco);
            const qint64 n = ProximoNumero(*banco, caixa, serie);
            if (maximo > 0 && n > maximo)
                return 0;
            auto rs = banco->OpenRecordset(
                QStringLiteral("select * from %1 where 0 = 1").arg(QString::fromLatin1(caixa.tabela)));
            rs.AddNew();
            rs[QString::fromLatin1(caixa.numero)] = QString::number(n);
            rs["serie"] = serie;
            preenche(rs);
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

qint64 TomaNumero(const db::DatabasePtr& banco, const NovoNumero& d)
{
    GaranteColunaEstacao(*banco);
    return TomaNumeroCaixa(banco, kCaixaNotas, d.serie, [&d](db::Recordset& rs) {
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

Posse TomaNota(const db::DatabasePtr& banco, const QString& serie, const QString& nfnr, const QString& status,
               const QString& assumir)
{
    GaranteColunaEstacao(*banco);
    const QString eu = estacao::Processo();
    auto tenta = [&](const QString& de) {
        QString sql = QStringLiteral("update nf_controle set estacao = ?");
        QVariantList params{eu};
        if (!status.isEmpty()) {
            sql += QStringLiteral(", nmcli = ?");
            params << status;
        }
        sql += QStringLiteral(" where serie = ? and nfnr = ? and ok = 'N' and "
                              "(coalesce(estacao, '') = '' or estacao = ? or estacao = ?)");
        params << serie << nfnr << eu << de;
        return banco->Execute(sql, params) > 0;
    };
    Posse p;
    if (tenta(assumir.isEmpty() ? eu : assumir)) {
        p.tomada = true;
        return p;
    }
    const QVariant dono = banco->Scalar(
        QStringLiteral("select coalesce(estacao, '') from nf_controle where serie = ? and nfnr = ? and ok = 'N'"), {serie, nfnr});
    if (!dono.isValid()) {
        p.aberta = false;
        return p;
    }
    p.dono = dono.toString();
    // A program of this workstation that ended holds nothing any more.
    if (estacao::ProcessoEncerrado(p.dono) && tenta(p.dono)) {
        p.tomada = true;
        p.dono.clear();
    }
    return p;
}

void LiberaNotas(const db::DatabasePtr& banco)
{
    GaranteColunaEstacao(*banco);
    banco->Execute(QStringLiteral("update nf_controle set estacao = null where estacao = ?"), {estacao::Processo()});
}

bool TomaNotaComAviso(const db::DatabasePtr& banco, const QString& serie, const QString& nfnr, const QString& status)
{
    const QString titulo = QStringLiteral("ATENÇÃO");
    try {
        Posse p = TomaNota(banco, serie, nfnr, status);
        if (!p.tomada && p.aberta) {
            const int r = dlg::MsgBox(QStringLiteral("A N.F. %1 serie %2 está sendo emitida em outra estação (%3)!\r"
                                                     "Deseja assumir a emissão mesmo assim?")
                                          .arg(nfnr, serie, p.dono),
                                      dlg::vbYesNo + dlg::vbExclamation + dlg::vbDefaultButton2, titulo);
            if (r != dlg::vbYes)
                return false;
            // Only from the holder the clerk was told of: another that came meanwhile keeps it.
            p = TomaNota(banco, serie, nfnr, status, p.dono);
        }
        if (p.tomada)
            return true;
        dlg::MsgBox(p.aberta ? QStringLiteral("A N.F. %1 serie %2 foi assumida por outra estação (%3)!").arg(nfnr, serie, p.dono)
                             : QStringLiteral("A N.F. %1 serie %2 não está mais em aberto!").arg(nfnr, serie),
                    dlg::vbExclamation, titulo);
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("--- ERRO --- ") + e.message(), dlg::vbCritical, titulo);
    }
    return false;
}

}  // namespace saida
