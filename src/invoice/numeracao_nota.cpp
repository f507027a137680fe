#include "invoice/numeracao_nota.h"
#include "platform/schema.h"

#include "nfe/estado_nfe.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "shell/estacao.h"

#include <QSet>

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
    // The index on the number's value gives the highest first, whatever the size of the box (the
    // value compared as a number, not in the column's collation, or the index is not used); a
    // row whose text only begins with a number (its value as SQLite reads it) is passed over
    // here, and the next one down is read. Mostly one row is read.
    const QString coluna = QString::fromLatin1(caixa.numero);
    // Read as a plain list of a few rows, not as rows of the table that could be edited.
    const QString sql = QStringLiteral("select n from (select %1 as n from %2 where serie = ? "
                                       "order by cast(%1 as integer) collate binary desc limit 16 offset ?)")
                            .arg(coluna, QString::fromLatin1(caixa.tabela));
    for (qint64 desde = 0;; desde += 16) {
        auto rs = banco.OpenRecordset(sql, {serie, desde});
        int lidas = 0;
        for (; !rs.Eof(); rs.MoveNext(), ++lidas) {
            bool ok = false;
            const qint64 v = rs["n"].toString().trimmed().toLongLong(&ok);
            if (ok)
                return v < 1 ? 1 : v + 1;
        }
        if (lidas < 16)
            return 1;
    }
}

namespace {

// Databases made before the index on the number's value get it on first use (once per file
// and program).
void GaranteIndiceValor(const db::DatabasePtr& banco, const CaixaNumeracao& caixa)
{
    const QString tabela = QString::fromLatin1(caixa.tabela);
    const QString nome = tabela + QStringLiteral("_valor");
    schema::EnsureIndex(*banco, nome,
                        QStringLiteral("create index if not exists %1 on %2 (serie, cast(%3 as integer) collate binary)")
                            .arg(nome, tabela, QString::fromLatin1(caixa.numero)));
}

}  // namespace

qint64 TomaNumeroCaixa(const db::DatabasePtr& banco, const CaixaNumeracao& caixa, const QString& serie,
                       const std::function<void(db::Recordset&)>& preenche, qint64 maximo)
{
    GaranteIndiceValor(banco, caixa);
    // Read and added under the write lock; a workstation that takes no lock and adds the same
    // number first is refused by the unique index, and the number is taken again.
    return db::Repete(
        banco,
        [&]() -> qint64 {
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
        },
        true);
}

static Posse TomaNotaUmaVez(const db::DatabasePtr& banco, const QString& serie, const QString& nfnr, const QString& status,
                            const QString& assumir)
{
    const QString eu = estacao::Processo();
    auto tenta = [&](const QString& de) {
        db::Transaction t(banco);
        if (banco->Execute(QStringLiteral("update nf_controle set estacao = ? where serie = ? and nfnr = ? and ok = 'N' "
                                          "and (coalesce(estacao, '') = '' or estacao = ? or estacao = ?)"),
                           {eu, serie, nfnr, eu, de}) == 0)
            return false;
        if (!status.isEmpty())
            nfe::estado::MarcaNumero(*banco, serie, nfnr, status);
        t.Commit();
        return true;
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

Posse TomaNota(const db::DatabasePtr& banco, const QString& serie, const QString& nfnr, const QString& status,
               const QString& assumir)
{
    // Another workstation's short writes may keep the file a while: tried again whole.
    return db::Repete(banco, [&] { return TomaNotaUmaVez(banco, serie, nfnr, status, assumir); });
}

static void LiberaNotasUmaVez(const db::DatabasePtr& banco)
{
    banco->Execute(QStringLiteral("update nf_controle set estacao = null where estacao = ?"), {estacao::Processo()});
}

void LiberaNotas(const db::DatabasePtr& banco)
{
    db::Repete(banco, [&] { LiberaNotasUmaVez(banco); });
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
