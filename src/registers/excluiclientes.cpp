#include "registers/excluiclientes.h"

#include "platform/db.h"
#include "registers/clientes.h"
#include "shell/rotinas.h"

#include <QApplication>

namespace excluiclientes {

namespace {

QString Campo(const QString& t, int largura)
{
    return t.leftJustified(largura, u' ', true);
}

// An invoice header or a purchase names the client.
bool Referido(db::Database& banco, qlonglong cdcli)
{
    return banco.Scalar(QStringLiteral("select 1 from clientes where cdcli = ? and ") +
                            partes::ParteReferida(QStringLiteral("clientes.cdcli")),
                        {cdcli})
        .isValid();
}

}  // namespace

QString LinhaLista(const QString& cdcli, const QString& nmcli, const QString& cpf, const QString& cidade,
                   const QString& nmfant)
{
    return Campo(cdcli, 6) + u'|' + Campo(nmcli, 30) + u'|' + Campo(cpf, 14) + u'|' + Campo(cidade, 19) + u'|' +
           Campo(nmfant, 20);
}

QString Cabecalho()
{
    return LinhaLista(QStringLiteral("Código"), QStringLiteral("Razão Social"), QStringLiteral("CPF/CNPJ"),
                      QStringLiteral("Cidade"), QStringLiteral("Apelido"));
}

QList<Candidato> ClientesSemNotas(db::Database& banco, int* comNotas)
{
    QList<Candidato> lista;
    int com = 0;
    auto rs = banco.OpenRecordset(QStringLiteral("select * from clientes where tipo = ? order by cdcli"),
                                  {QStringLiteral("C")});
    for (int i = 0; !rs.Eof(); rs.MoveNext(), ++i) {
        const qlonglong cd = rs["cdcli"].toLongLong();
        if (Referido(banco, cd)) {
            ++com;
        } else {
            lista << Candidato{cd, LinhaLista(rs["cdcli"].toString(), rs["nmcli"].toString(),
                                              rotinas::DocumentoMostrado(rs["cpf"].toString()),
                                              rs["cidade"].toString(), rs["nmfant"].toString())};
        }
        if (i % 200 == 199)
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (comNotas)
        *comNotas = com;
    return lista;
}

Exclusao PodeExcluir(db::Database& banco, qlonglong cdcli)
{
    if (banco.Scalar(QStringLiteral("select count(*) from clientes where tipo = ? and cdcli = ?"),
                     {QStringLiteral("C"), cdcli}).toInt() == 0)
        return Exclusao::NaoEncontrado;
    if (Referido(banco, cdcli))
        return Exclusao::TemNotas;
    return Exclusao::Excluido;
}

Exclusao ExcluiCliente(db::Database& banco, qlonglong cdcli)
{
    const int n = banco.Execute(QStringLiteral("delete from clientes where tipo = ? and cdcli = ? and not ") +
                                    partes::ParteReferida(QStringLiteral("clientes.cdcli")),
                                {QStringLiteral("C"), cdcli});
    if (n > 0)
        return Exclusao::Excluido;
    const Exclusao e = PodeExcluir(banco, cdcli);
    return e == Exclusao::Excluido ? Exclusao::NaoEncontrado : e;
}

}  // namespace excluiclientes
