/*
 * Builds the SQL that the party register needs and checks the code that releases a duplicate
 * CPF/CNPJ. Nothing is run here: the list query and the code criterion return SQL text with "?"
 * marks and the values in the same order, which keeps typed text out of the SQL. The release
 * functions share one reader of the code's file, whose empty result means that no code is set.
 */
#include "registers/clientes.h"

#include "platform/db.h"
#include "shell/settings.h"
#include "shell/usuarios.h"
#include "shell/variaveis.h"

#include <QDir>

namespace partes {

QString ParteReferida(const QString& colunaCodigo)
{
    // Each list is read once, not once per party; a null code in a list would make "not in"
    // unknown for every party, so nulls are left out.
    return QStringLiteral("(%1 in (select cdcli from nf_dados where cdcli is not null) or "
                          "%1 in (select cdfor from entrada where cdfor is not null) or "
                          "%1 in (select cdcli from entrada where cdcli is not null))")
        .arg(colunaCodigo);
}

Consulta ConsultaLista(const QString& tipo, Ordem ordem, Filtro filtro, const QString& palavra)
{
    Consulta c;
    c.sql = QStringLiteral("select * from clientes where tipo = ?");
    c.params << tipo;
    QString ordenacao = ordem == Ordem::Codigo ? QStringLiteral("cdcli") : QStringLiteral("nmcli");
    switch (filtro) {
    case Filtro::Nenhum:
        break;
    case Filtro::RazaoSocial:
        c.sql += QStringLiteral(" and jetlike(nmcli, ?)");
        break;
    case Filtro::Municipio:
        c.sql += QStringLiteral(" and jetlike(cidade, ?)");
        // The city and address filters replace the order asked for: even with Ordem::Codigo the
        // list sorts by name first.
        ordenacao = QStringLiteral("nmcli, cidade");
        break;
    case Filtro::Endereco:
        c.sql += QStringLiteral(" and jetlike(rua, ?)");
        ordenacao = QStringLiteral("nmcli, rua");
        break;
    }
    if (filtro != Filtro::Nenhum)
        c.params << QStringLiteral("*") + palavra + QStringLiteral("*");
    c.sql += QStringLiteral(" order by ") + ordenacao;
    return c;
}

Criterio CriterioCodigo(const QString& texto)
{
    Criterio c;
    static const QString curingas = QStringLiteral("*?#[");
    bool temCuringa = false;
    bool soDigitos = !texto.isEmpty();
    for (const QChar ch : texto) {
        if (curingas.contains(ch))
            temCuringa = true;
        if (ch < u'0' || ch > u'9')
            soDigitos = false;
    }
    if (temCuringa) {
        c.where = QStringLiteral("jetlike(cdcli, ?)");
        c.params << texto;
        return c;
    }
    // A code is written without leading zeros, so "0123" is nobody's code.
    if (soDigitos && !texto.startsWith(u'0') && texto.size() <= 18) {
        c.where = QStringLiteral("cdcli = ?");
        // Up to 18 digits fit a 64-bit integer; a longer text could overflow, and toLongLong would
        // then give 0.
        c.params << texto.toLongLong();
        return c;
    }
    // The where text stays empty here, so the caller must test nuncaAcha before using it. An empty
    // text, "0", "0123" and "12a" all end here.
    c.nuncaAcha = true;
    return c;
}

namespace {

QString CodigoLiberacao()
{
    const auto linha = settings::FirstLine(Var.PastaDados, QStringLiteral("LiberaCpfCnpj.ini"));
    return linha ? linha->trimmed() : QString();
}

}  // namespace

bool CodigoLiberacaoDefinido()
{
    return !CodigoLiberacao().isEmpty();
}

QString AvisoSemCodigoLiberacao()
{
    return QStringLiteral("Nenhum código de liberação de CNPJ/CPF duplicado foi definido nesta instalação: a "
                          "duplicidade não pode ser autorizada.\rO código é gravado na primeira linha do arquivo "
                          "LiberaCpfCnpj.ini da pasta de dados (%1).")
        .arg(QDir::toNativeSeparators(settings::PathIn(Var.PastaDados, QStringLiteral("LiberaCpfCnpj.ini"))));
}

bool ConfereCodigoLiberacao(const QString& digitado)
{
    const QString codigo = CodigoLiberacao();
    // Without this test an installation with no code would accept an empty entry, since two empty
    // texts are equal.
    if (codigo.isEmpty() || digitado.isEmpty())
        return false;
    // A stored hash goes to the password check instead of the plain comparison, so the entry is
    // not compared with the hash text itself.
    if (codigo.startsWith(QStringLiteral("pbkdf2-sha256$")))
        return usuarios::ConfereSenha(digitado, codigo);
    return digitado == codigo;
}

}  // namespace partes
