#include "registers/importapartes.h"

#include <QSet>

namespace importapartes {

namespace {

// Position of cpf among the copied columns.
constexpr int kCpf = 6;

QString ChaveCpf(const QVariant& v)
{
    // A party without CPF/CNPJ meets the parties whose cpf is empty text, as "cpf = ''" did.
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

std::vector<Linha> LeTudo(db::Recordset& rs)
{
    std::vector<Linha> linhas;
    const int n = rs.FieldCount();
    for (; !rs.Eof(); rs.MoveNext()) {
        Linha l;
        l.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            l.push_back(rs[i].value());
        linhas.push_back(std::move(l));
    }
    return linhas;
}

}  // namespace

const QStringList& ColunasCopiadas()
{
    static const QStringList colunas = {
        QStringLiteral("nmcli"), QStringLiteral("nmfant"), QStringLiteral("CDcid"), QStringLiteral("cdUF"),
        QStringLiteral("complemento"), QStringLiteral("CDpais"), QStringLiteral("cpf"), QStringLiteral("RG"),
        QStringLiteral("rua"), QStringLiteral("nr"), QStringLiteral("bairro"), QStringLiteral("cep"),
        QStringLiteral("cidade"), QStringLiteral("uf"), QStringLiteral("fone"), QStringLiteral("contato")};
    return colunas;
}

std::vector<Linha> LeClientesOrigem(const QString& caminho, const QString& tipo, const std::optional<QString>& chave)
{
    const db::DatabasePtr origem = db::OpenDatabase(caminho);
    QString sql = QStringLiteral("select ") + ColunasCopiadas().join(QStringLiteral(", ")) +
                  QStringLiteral(" from clientes where tipo = ? collate nocase");
    QVariantList params{tipo};
    if (chave) {
        sql += QStringLiteral(" and cpf = ? collate nocase");
        params << *chave;
    }
    sql += QStringLiteral(" order by cpf");
    db::Recordset rs = origem->OpenRecordset(sql, params);
    return LeTudo(rs);
}

std::vector<Linha> LeFornecedoresAntigos(const QString& caminho)
{
    const db::DatabasePtr origem = db::OpenDatabase(caminho);
    db::Recordset rs = origem->OpenRecordset(
        QStringLiteral("select razao, fantasia, cpf, RG, rua, nr, bairro, cep, cidade, uf, fone, contato "
                       "from fornecedor order by razao"));
    std::vector<Linha> lidas = LeTudo(rs);
    std::vector<Linha> linhas;
    linhas.reserve(lidas.size());
    const QVariant vazio{QString()};
    for (const Linha& f : lidas) {
        QVariant rua = f[4];
        if (!rua.isNull() && rua.isValid())
            rua = rua.toString().left(40);
        linhas.push_back({f[0], f[1], vazio, vazio, vazio, vazio, f[2], f[3], rua, f[5], f[6], f[7], f[8], f[9],
                          f[10], f[11]});
    }
    return linhas;
}

Resultado Grava(const db::DatabasePtr& destino, const QString& tipo, Modo modo, const std::vector<Linha>& linhas,
                const std::function<bool()>& confirmaSubstituir, const std::function<void(int, int)>& progresso)
{
    Resultado r;
    const bool casa = modo == Modo::Atualizar || modo == Modo::Especifico;
    const QString procura =
        QStringLiteral("select cdcli from clientes where tipo = ? and cpf = ? order by nmcli, cdcli limit 1");

    // Questions are asked before the transaction, so that no lock waits on the user.
    size_t total = linhas.size();
    if (modo == Modo::Especifico) {
        QSet<QString> vistos;
        for (size_t i = 0; i < linhas.size(); ++i) {
            const QString cpf = ChaveCpf(linhas[i][kCpf]);
            const bool existe = vistos.contains(cpf) || destino->Scalar(procura, {tipo, cpf}).isValid();
            vistos.insert(cpf);
            if (existe && !(confirmaSubstituir && confirmaSubstituir())) {
                total = i;
                r.parado = true;
                break;
            }
        }
    }
    if (total == 0 && modo != Modo::Substituir)
        return r;

    const QStringList& colunas = ColunasCopiadas();
    const QString insere = QStringLiteral("insert into clientes (tipo, ") + colunas.join(QStringLiteral(", ")) +
                           QStringLiteral(") values (?") + QStringLiteral(", ?").repeated(colunas.size()) +
                           QStringLiteral(")");
    const QString atualiza = QStringLiteral("update clientes set ") +
                             colunas.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? where cdcli = ?");

    db::Transaction t(destino);
    if (modo == Modo::Substituir)
        r.excluidos = destino->Execute(QStringLiteral("delete from clientes where tipo = ?"), {tipo});
    for (size_t i = 0; i < total; ++i) {
        const Linha& l = linhas[i];
        QVariantList valores(l.begin(), l.end());
        QVariant cdcli;
        if (casa)
            cdcli = destino->Scalar(procura, {tipo, ChaveCpf(l[kCpf])});
        if (cdcli.isValid()) {
            valores << cdcli;
            destino->Execute(atualiza, valores);
            ++r.atualizados;
        } else {
            valores.prepend(tipo);
            destino->Execute(insere, valores);
            ++r.incluidos;
        }
        if (progresso)
            progresso(int(i + 1), int(total));
    }
    t.Commit();
    return r;
}

bool LinhaDeCliente(const QString& linha)
{
    return linha.startsWith(u'E');
}

}  // namespace importapartes
