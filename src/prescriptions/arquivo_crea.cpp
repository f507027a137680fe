#include "prescriptions/arquivo_crea.h"

#include "platform/vb.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QRegularExpression>

#include <algorithm>

namespace receituario {

namespace {

// The council's import reads exactly 55 data lines when fewer invoices are listed.
constexpr int kUltimoContador = 54;

// What no value may hold: the "#" that ends every field, and the line breaks and other control
// characters that would end the line (a name copied from a message, say).
bool ForaDoCampoCrea(QChar c)
{
    return c == u'#' || c.unicode() < 0x20;
}

// A value as the file carries it: each character ForaDoCampoCrea names becomes a blank, the
// blanks that leaves doubled made one, and the ends trimmed ("SITIO #2 AGRO" is "SITIO 2 AGRO"):
// every line keeps the header's 14 separators, the council's import reading each value in its
// column.
QString ValorCrea(const QString& texto)
{
    QString v = texto;
    if (std::none_of(v.cbegin(), v.cend(), ForaDoCampoCrea))
        return vb::Trim(v);
    for (QChar& c : v)
        if (ForaDoCampoCrea(c))
            c = u' ';
    static const QRegularExpression kBrancos(QStringLiteral(" {2,}"));
    return vb::Trim(v.replace(kBrancos, QStringLiteral(" ")));
}

// Every value goes through ValorCrea here as well, the one place a line is made (the filler's
// counter keeps the blanks around it).
QString LinhaCrea(const QStringList& campos)
{
    QString linha = QStringLiteral("#");
    for (QString c : campos) {
        for (QChar& x : c)
            if (ForaDoCampoCrea(x))
                x = u' ';
        linha += c + u'#';
    }
    return linha;
}

}  // namespace

QString CaminhoArquivoCrea(const QString& pastaDados, const QDate& inicio)
{
    return pastaDados + QStringLiteral("ArqCREASP/Art_%1_%2.txt")
                            .arg(inicio.month(), 2, 10, QLatin1Char('0'))
                            .arg(inicio.year(), 4, 10, QLatin1Char('0'));
}

QString DigitosDocumento(const QString& cpf)
{
    // Masked or not (a document stored before the mask was applied, one typed bare), the
    // digits only: taking them by position would drop some of a bare one's.
    return vb::Trim(rotinas::TiraMascara(cpf));
}

QString TelefonePadraoCrea()
{
    const auto linha = settings::FirstLine(Var.PastaPrograma, QStringLiteral("telcrea.ini"));
    if (linha && !linha->trimmed().isEmpty())
        return linha->trimmed();
    return QStringLiteral("0000000000");
}

QStringList LinhasArquivoCrea(db::Database& dados, const QDate& inicio, const QDate& fim,
                              const QString& telefonePadrao, const std::function<void(const QString&)>& aCada)
{
    QStringList out = {"#Contratante#Telefone#CPF/CNPJ#Logradouro#Número#CEP#Contrato#Valor do Contrato#"
                       "Custo da Obrada Obra#Início#Término#Quantidade#Unidade#"};
    // Fields of the last invoice read; 7 is the contract number.
    QStringList ultimo(13);
    int escritas = 0;
    auto notas = dados.OpenRecordset(
        QStringLiteral("select nfnr, serie, nmcli, fone, cpf, rua, NRCLI, cep, vrnf, dte from nf_dados "
                       "where ok = 'S' and substr(dte, 1, 10) >= ? and substr(dte, 1, 10) <= ? "
                       "order by dte, serie, nfnr"),
        {db::DateIso(inicio), db::DateIso(fim)});
    for (; !notas.Eof(); notas.MoveNext()) {
        const QString nfnr = notas["nfnr"].toString();
        if (aCada)
            aCada(nfnr);
        const int itens = dados.Scalar(
            QStringLiteral("select count(*) from nf_corpo c where c.serie = ? and c.nfnr = ? and c.tipoprod = 'P' "
                           "and exists (select 1 from receitas r where r.codigo = c.cdbarra)"),
            {notas["serie"].value(), nfnr}).toInt();
        const QString fone = vb::Trim(notas["fone"].toString());
        const QString total = vb::Format(notas["vrnf"].toDouble(), "#########0.00");
        const QDate d = QDate::fromString(notas["dte"].toString().left(10), Qt::ISODate);
        const QString data = d.toString(QStringLiteral("dd/MM/yyyy"));
        Var.CpfCnpjSemMascara = DigitosDocumento(notas["cpf"].toString());
        ultimo = {ValorCrea(notas["nmcli"].toString()), ValorCrea(fone.isEmpty() ? telefonePadrao : fone),
                  ValorCrea(Var.CpfCnpjSemMascara), ValorCrea(notas["rua"].toString()),
                  ValorCrea(notas["NRCLI"].toString()), ValorCrea(notas["cep"].toString()), ValorCrea(nfnr), total,
                  total, data, data, QString::number(itens), "Unidade"};
        if (itens > 0) {
            out << LinhaCrea(ultimo);
            ++escritas;
        }
    }
    // The filler lines repeat the last invoice read, with a running counter as the contract,
    // written as the file statement writes a number (a blank for the sign and one after).
    for (int n = escritas; n <= kUltimoContador; ++n) {
        QStringList f = ultimo;
        f[6] = QStringLiteral(" %1 ").arg(n);
        out << LinhaCrea(f);
    }
    return out;
}

}  // namespace receituario
