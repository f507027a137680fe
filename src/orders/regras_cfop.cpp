#include "orders/regras_cfop.h"

#include "orders/pedido_trabalho.h"
#include "platform/vb.h"

namespace pedidos {

QString ChavesCfop(db::Database& dados, const QString& cfop)
{
    auto rs = dados.OpenRecordset(QStringLiteral("select tipo, movimenta, st, estado, venda, Icms from cfops "
                                                 "where cfop = ? order by cfop limit 1"),
                                  {cfop});
    if (rs.Eof())
        return QStringLiteral("N");
    QString chaves;
    for (const char* c : {"tipo", "movimenta", "st", "estado", "venda", "Icms"}) {
        const QString v = rs[c].toString();
        chaves += v.isEmpty() ? QStringLiteral(" ") : v.left(1);
    }
    return chaves;
}

QString CfopPorCst(const QString& cst, bool outroEstado, FamiliaCfop familia)
{
    const bool substituicao = cst == QLatin1String("60") || cst == QLatin1String("500");
    const bool producao = familia == FamiliaCfop::Producao;
    if (substituicao) {
        if (producao)
            return outroEstado ? QStringLiteral("6401") : QStringLiteral("5401");
        return outroEstado ? QStringLiteral("6403") : QStringLiteral("5405");
    }
    if (producao)
        return outroEstado ? QStringLiteral("6101") : QStringLiteral("5101");
    return outroEstado ? QStringLiteral("6102") : QStringLiteral("5102");
}

void AplicaCfopPorCst(db::Database& trabalho, const QString& ufEmpresa, const QString& ufCliente,
                      FamiliaCfop familia)
{
    const bool outroEstado = vb::Trim(ufEmpresa) != vb::Trim(ufCliente);
    db::Transaction t(trabalho.shared_from_this());
    auto rs = trabalho.OpenRecordset(QString::fromLatin1(kSqlTrabalho));
    for (; !rs.Eof(); rs.MoveNext()) {
        rs.Edit();
        rs["cfop"] = CfopPorCst(rs["Cst"].toString(), outroEstado, familia);
        rs.Update();
    }
    rs.Close();
    t.Commit();
}

std::optional<QString> RecusaCfop(const QString& chaves, bool mesmoEstado)
{
    if (Chave(chaves, kTipo) != QLatin1String("0"))
        return QStringLiteral("CFOP INFORMADO E DE ENTRADA E NÃO DE SAÍDA!");
    const QString estado = Chave(chaves, kEstado);
    if (mesmoEstado && estado == QLatin1String("1"))
        return QStringLiteral("CFOP INFORMADO E PARA OPERAÇÃO FORA DO ESTADO! E O DESTINATARIO E DO ESTADO!");
    if (!mesmoEstado && estado == QLatin1String("0"))
        return QStringLiteral("CFOP INFORMADO E PARA OPERAÇÃO DENTRO DO ESTADO! E O DESTINATARIO E FORA DO ESTADO!");
    return std::nullopt;
}

VerificacaoCfop ValidaCfop(db::Database& trabalho, db::Database& dados, const QString& ufEmite,
                           const QString& ufCliente)
{
    VerificacaoCfop v;
    const bool mesmoEstado = vb::Trim(ufEmite) == vb::Trim(ufCliente);
    auto rs = trabalho.OpenRecordset(QString::fromLatin1(kSqlTrabalho));
    for (; !rs.Eof(); rs.MoveNext()) {
        v.chaves = ChavesCfop(dados, rs["cfop"].toString());
        if (const auto recusa = RecusaCfop(v.chaves, mesmoEstado)) {
            v.ok = false;
            v.mensagem = *recusa;
            break;
        }
    }
    return v;
}

}  // namespace pedidos
