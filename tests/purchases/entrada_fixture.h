// Purchase entry tests: an installation with two suppliers, a client, three products and the
// incoming CFOPs 1102 (moves stock) and 1910 (does not), plus an outgoing 5102.
#pragma once

#include "platform/vb.h"
#include "support/dialog_script.h"
#include "support/temp_install.h"

#include <QVariantMap>

struct EntradaInstall : TempInstall {
    EntradaInstall()
    {
        linha("clientes", {{"cdcli", 7}, {"tipo", "F"}, {"nmcli", "DISTRIBUIDORA PAULISTA DE FERRAGENS E PARAFUSOS LTDA"},
                           {"cpf", "11.222.333/0001-81"}, {"cidade", "SAO PAULO"}, {"uf", "SP"}});
        linha("clientes", {{"cdcli", 12}, {"tipo", "F"}, {"nmcli", "ATACADO SUL"}, {"cpf", "44.555.666/0001-00"},
                           {"cidade", "CURITIBA"}, {"uf", "PR"}});
        linha("clientes", {{"cdcli", 30}, {"tipo", "C"}, {"nmcli", "JOSE DA SILVA"}});
        produto("7891", "PARAFUSO", 5, 2.0);
        produto("7892", "PORCA", 100, 0.35);
        produto("7893", "ARRUELA", 0, 0.1);
        cfop("1102", "1 - Entrada", "1 - Sim");
        cfop("1910", "1 - Entrada", "0 - Não");
        cfop("5102", "0 - Saída", "1 - Sim");
    }

    qint64 linha(const QString& tabela, const QVariantMap& colunas) const
    {
        auto d = banco();
        auto rs = d->OpenRecordset("select * from " + tabela + " where 0 = 1");
        rs.AddNew();
        for (auto it = colunas.begin(); it != colunas.end(); ++it)
            rs[it.key()] = it.value();
        rs.Update();
        return d->Scalar("select last_insert_rowid()").toLongLong();
    }
    void produto(const QString& codigo, const QString& nome, double qtde, double custo) const
    {
        linha("produtos", {{"cdbarra", codigo}, {"dspro", nome}, {"un", "UN"}, {"Icms", 18}, {"ipi", 5},
                           {"cfop", "102"}, {"qtde", qtde}, {"custo", custo}});
    }
    void cfop(const QString& codigo, const QString& tipo, const QString& movimenta) const
    {
        linha("cfops2", {{"cfop", codigo}, {"natop", "NATUREZA " + codigo}, {"tipo", tipo}, {"movimenta", movimenta}});
    }
    double estoque(const QString& codigo) const
    {
        return banco()->Scalar("select qtde from produtos where cdbarra = ?", {codigo}).toDouble();
    }
    double custo(const QString& codigo) const
    {
        return banco()->Scalar("select custo from produtos where cdbarra = ?", {codigo}).toDouble();
    }
    int linhasEntrada() const { return banco()->Scalar("select count(*) from entrada").toInt(); }
};
