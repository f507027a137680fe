#include "registers/empresa.h"

#include "platform/db.h"

namespace empresa {

bool CriaCamposContador(db::Database& banco)
{
    try {
        banco.Scalar(QStringLiteral("select distinct nmcont from empresa"));
        return false;
    } catch (const db::DbError& e) {
        if (e.kind() != db::ErrorKind::NoSuchColumn)
            throw;
    }
    static const std::pair<const char*, int> colunas[] = {
        {"nmcont", 50},    {"cpfcont", 20},   {"crc", 20},    {"ruacont", 50},   {"nrcont", 10},
        {"compl", 30},     {"bairrocont", 30}, {"cepcont", 10}, {"cidadecont", 30}, {"ufcont", 2},
        {"cdcidcont", 10}, {"fonecont", 10},  {"email", 255}, {"cnpjcont", 20}};
    bool mudou = false;
    for (const auto& [nome, tamanho] : colunas) {
        (void)tamanho;  // SQLite keeps text of any length
        const QString c = QString::fromLatin1(nome);
        mudou |= banco.EnsureSchema(QStringLiteral("select %1 from empresa").arg(c),
                                    {QStringLiteral("alter table empresa add column %1 TEXT COLLATE NOCASE").arg(c)});
    }
    return mudou;
}

const QStringList& ListaCrt()
{
    static const QStringList lista = {QStringLiteral("1 - Simples Nacional"),
                                      QStringLiteral("2 - Simples Nacional - excesso de sublimite de receita bruta"),
                                      QStringLiteral("3 - Regime Normal"), QStringLiteral("4 - MEI")};
    return lista;
}

}  // namespace empresa
