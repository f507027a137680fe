/*
 * Turns an invoice's values into the text lines of a pre-printed form and sends them to a printer
 * port or a file. Each layout function fills a list from the top of the page down, using one
 * short-lived LinhaImpressa per printed line and runs of empty strings for the gaps, so the
 * position of a field on paper depends on how many entries were added before it. The page builders
 * touch neither database nor printer: the nature of the operation is worked out separately from
 * two recordsets, and the finished list goes to EnviaImpressao, which does the writing.
 */
#include "invoice/impressao_modelo1.h"

#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"

#include <QDir>
#include <QFileInfo>

namespace saida {

// Keeps a reference to the caller's list, so the list must outlive this object. Nothing reaches it
// until fim() runs or an item finds its column already taken.
LinhaImpressa::LinhaImpressa(QStringList& saida, const QString& modo) : saida_(saida), modo_(modo) {}

LinhaImpressa& LinhaImpressa::em(int coluna, const QString& texto)
{
    // Without this clamp, column 0 on an empty line would pass the test below and push out a stray
    // blank line.
    const int n = qMax(coluna, 1);
    if (texto_.size() >= n) {
        // No room before the column: the item goes to the same column of a new line.
        saida_ << modo_ + texto_;
        texto_.clear();
        modo_.clear();  // the printer keeps the mode of the line before
    }
    // The count cannot be negative here, since the text holds at most n - 1 characters. With 7
    // characters written, em(8, ...) adds no blank; with 8, the item has already moved to a new
    // line.
    texto_ += QString(n - 1 - texto_.size(), QLatin1Char(' '));
    texto_ += texto;
    return *this;
}

LinhaImpressa& LinhaImpressa::segue(const QString& texto)
{
    // No column is checked, so a long text simply lengthens the line, and the next em() decides
    // whether its own column is still free.
    texto_ += texto;
    return *this;
}

// Must close every chain: no destructor writes the pending text, so a line left without fim() is
// lost and everything below it moves up.
void LinhaImpressa::fim()
{
    saida_ << modo_ + texto_;
    texto_.clear();
}

// 12.5 becomes " 12,5 " and -3 becomes "-3 ", so the digits start one place after the column in
// both cases. Text that is not numeric comes back unchanged, without the blanks.
QString NumeroSemMascara(const QVariant& valor)
{
    if (!valor.isValid() || valor.isNull())
        return QString();
    if (!vb::IsNumeric(valor))
        return valor.toString();
    const double v = vb::CDbl(valor);
    const QString s = vb::CStr(v);
    return (v < 0 ? QString() : QStringLiteral(" ")) + s + QStringLiteral(" ");
}

// Lines up the decimals of a money column: "99,50" gets five blanks before it, so its last digit
// falls on the tenth place.
QString Direita10(const QString& texto)
{
    if (texto.size() >= 10)
        return texto.left(10);
    return QString(10 - texto.size(), QLatin1Char(' ')) + texto;
}

namespace {

QString Txt(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    return vb::CStr(v);
}

QString Fmt(const QVariant& v, const QString& mascara)
{
    return vb::Format(v, mascara);
}

// An invalid date gives an empty text, which leaves its place on the form blank while the line
// itself is still printed.
QString DataCurta(const QDate& d)
{
    return d.isValid() ? vb::Format(QVariant(d), QStringLiteral("Short Date")) : QString();
}

QString DataCurta(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    return vb::Format(v, QStringLiteral("Short Date"));
}

// A message printed on the form cannot move the paper by itself: its line breaks print as
// blanks, so every piece stays on its line of the form.
QString MensagemEmLinha(const QString& m)
{
    QString s = m;
    // The pair goes first so that it becomes one blank; replacing the single characters first
    // would make it two and shift the fixed-length pieces cut from the message later.
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

void Brancas(QStringList& saida, int n)
{
    for (int i = 0; i < n; ++i)
        saida << QString();
}

double ValorCampo(const QString& campo)
{
    // Text that does not read as a number counts as zero, which the caller takes as no discount.
    return vb::IsNumeric(campo) ? vb::CDbl(campo) : 0.0;
}

}  // namespace

QStringList MontaModelo01(const NotaImpressao& n)
{
    QStringList s;
    const QString nr = Fmt(n.nfnr, QStringLiteral("000000"));

    Brancas(s, 3);
    // The X goes to column 53 only for "0"; any other value, an empty one included, marks column
    // 63.
    LinhaImpressa(s).em(n.tipoOperacao == QLatin1String("0") ? 53 : 63, QStringLiteral("X")).em(70, nr).fim();
    Brancas(s, 4);
    // Only the first item's CFOP is printed here. The empty check is needed because front() on an
    // empty vector is undefined.
    const QString cfop1 = n.itens.empty() ? QString() : Txt(n.itens.front().cfop);
    LinhaImpressa(s).em(1, n.natureza).em(25, cfop1).fim();
    Brancas(s, 1);
    LinhaImpressa(s).em(1, n.nmcli).em(50, n.cpfcli).em(70, DataCurta(n.dte)).fim();
    Brancas(s, 1);
    LinhaImpressa(s).em(1, n.ruacli).em(40, n.bairrocli).em(60, n.cepcli).em(70, DataCurta(n.dts)).fim();
    Brancas(s, 1);
    LinhaImpressa(s)
        .em(1, n.cidadecli)
        .em(29, n.fonecli)
        .em(46, n.ufcli)
        .em(50, n.rgcli)
        .em(70, n.hr)
        .fim();
    Brancas(s, 3);

    int k = 0;
    for (const ItemImpressao& it : n.itens) {
        // The description is cut to 33 characters, so from column 8 it ends at column 40 at the
        // latest and leaves column 44 free. The origem and st texts print as one code, with no gap
        // between them.
        LinhaImpressa(s)
            .em(1, Txt(it.cdbarra))
            .em(8, vb::Left(Txt(it.dspro), 33))
            .em(44, Txt(it.origem))
            .segue(Txt(it.st))
            .em(49, Txt(it.un))
            .em(52, NumeroSemMascara(it.qtde))
            .em(60, Fmt(it.vru, QStringLiteral("#,##0.00")))
            .em(69, Fmt(it.vrt, QStringLiteral("#,##0.00")))
            .em(78, NumeroSemMascara(it.icms))
            .fim();
        ++k;
    }
    // The item area keeps the form's L lines (counted as For i = k + 1 To L).
    for (double i = k + 1; i <= n.linhasItens; i += 1)
        s << QString();
    Brancas(s, 2);
    LinhaImpressa(s)
        .em(1, n.bcicms)
        .em(17, n.vricms)
        .em(29, n.bcicmsst)
        .em(48, n.vricmsst)
        .em(63, n.vrtlprod)
        .fim();
    Brancas(s, 2);
    LinhaImpressa(s)
        .em(1, n.vrfrete)
        .em(17, n.vrseg)
        .em(29, n.outrasdesp)
        .em(48, n.vripi)
        .em(63, n.vrnf)
        .fim();
    Brancas(s, 2);
    LinhaImpressa(s)
        .em(1, vb::Left(n.cdtra, 30))
        .em(46, vb::Left(n.frete, 1))
        .em(49, n.placa)
        .em(59, n.ufplaca)
        .em(63, n.cpftra)
        .fim();
    Brancas(s, 1);
    LinhaImpressa(s)
        .em(1, vb::Left(n.ruatra, 33))
        .em(37, n.cidadetra)
        .em(59, n.uftra)
        .em(63, n.rgtra)
        .fim();
    Brancas(s, 1);
    LinhaImpressa(s)
        .em(1, n.qtdev)
        .em(15, n.especie)
        .em(27, n.marca)
        .em(45, n.numero)
        .em(55, n.pl)
        .em(70, n.pb)
        .fim();
    Brancas(s, 1);

    // Message: pieces of 43 characters while the next piece holds something.
    const QString msg = MensagemEmLinha(n.mensagem);
    // Positions count from 1, as vb::Mid does.
    int pos = 1;
    int m = 1;
    for (;;) {
        // Printed before any test, so an empty message still takes one line.
        LinhaImpressa(s).em(1, vb::Mid(msg, pos, 43)).fim();
        pos += 43;
        // Looks ahead at the next piece: one that is past the end or only blanks ends the message.
        if (vb::Trim(vb::Mid(msg, pos, 43)).isEmpty())
            break;
        ++m;
    }
    // Together with the pieces this fills 8 lines. A message of 100 characters gives 3 pieces, and
    // the loop adds 5 blank lines (i = 3 to 7). From 8 pieces on it adds none.
    for (int i = m; i <= 7; ++i)
        s << QString();
    Brancas(s, 2);
    LinhaImpressa(s).em(70, nr).fim();
    s << SaltoPagina;
    return s;
}

QStringList MontaModelo02(const NotaImpressao& n)
{
    QStringList s;
    const QString nr = Fmt(n.nfnr, QStringLiteral("000000"));
    const QString& N = ModoNormal;
    const QString& C = ModoCondensado;

    // Four slots, printed two per line below. Missing instalments leave their slots empty, and
    // those after the fourth are not printed.
    QString venc[4], valor[4];
    for (size_t i = 0; i < n.parcelas.size() && i < 4; ++i) {
        venc[i] = DataCurta(n.parcelas[i].dtv);
        valor[i] = Fmt(n.parcelas[i].valor, QStringLiteral("Currency"));
    }
    const EmpresaImpressao& e = n.empresa;

    Brancas(s, 1);
    LinhaImpressa(s, N).em(21, e.rua).segue(QStringLiteral(" ") + e.nr).em(52, QStringLiteral("X")).em(74, nr).fim();
    LinhaImpressa(s, N).em(21, e.bairro).segue(QStringLiteral(" - ") + e.cep).fim();
    LinhaImpressa(s, N)
        .em(21, e.cidade)
        .segue(QStringLiteral("/") + e.uf + QStringLiteral(" Fone:") + e.fone)
        .fim();
    Brancas(s, 2);
    LinhaImpressa(s, N).em(0, n.natureza).fim();
    Brancas(s, 2);
    LinhaImpressa(s, C)
        .em(0, n.cdcli)
        .segue(QStringLiteral(" ") + n.nmcli)
        .em(91, vb::Left(n.cpfcli, 18))
        .em(125, DataCurta(n.dte))
        .fim();
    Brancas(s, 1);
    LinhaImpressa(s, C)
        .em(0, n.ruacli)
        .segue(QStringLiteral(" ") + n.nrcli)
        .em(84, vb::Left(n.bairrocli, 13))
        .em(109, n.cepcli)
        .em(125, DataCurta(n.dts))
        .fim();
    Brancas(s, 1);
    LinhaImpressa(s, C)
        .em(0, n.cidadecli)
        .em(60, vb::Left(n.fonecli, 11))
        .em(84, n.ufcli)
        .em(91, n.rgcli)
        .em(125, n.hr)
        .fim();
    Brancas(s, 2);
    LinhaImpressa(s, C).em(5, venc[0]).em(21, valor[0]).em(44, venc[1]).em(56, valor[1]).fim();
    LinhaImpressa(s, C).em(5, venc[2]).em(21, valor[2]).em(44, venc[3]).em(56, valor[3]).fim();
    Brancas(s, 3);

    // Item block: 17 lines, longer only when the items and the discount do not fit.
    int contador = 1;
    const QString dez = QStringLiteral("###,##0.00");
    for (const ItemImpressao& it : n.itens) {
        LinhaImpressa(s, C)
            .em(0, Txt(it.cdbarra))
            .segue(QStringLiteral(" ") + Txt(it.dspro))
            .em(59, QStringLiteral("CFOP:"))
            .segue(Txt(it.cfop))
            .em(70, vb::Trim(Txt(it.origem)))
            .segue(vb::Trim(Txt(it.st)))
            .em(76, vb::Left(Txt(it.un), 3))
            .em(81, Fmt(it.qtde, QStringLiteral("#,##0.000")))
            .em(94, Direita10(Fmt(it.vru, dez)))
            .em(117, Direita10(Fmt(it.vrt, dez)))
            .em(132, NumeroSemMascara(it.icms))
            .fim();
        ++contador;
    }
    // Read from the text of the field, then printed negated as a row of its own that takes one
    // line of the item block.
    const double desconto = ValorCampo(n.vrdesc);
    if (desconto != 0) {
        LinhaImpressa(s, C)
            .em(8, QStringLiteral("DESCONTO ESPECIAL"))
            .em(110, Direita10(Fmt(-desconto, dez)))
            .fim();
        ++contador;
    }
    // The counter is the number of the next free line, so stopping at 18 means 17 are used. Five
    // items and a discount leave it at 7, and 11 blank lines follow.
    while (contador < 18) {
        s << QString();
        ++contador;
    }
    Brancas(s, 2);

    // Puts the text of each total through the same mask as the item amounts, whereas layout 01
    // prints the total fields as they stand.
    auto F = [&dez](const QString& campo) { return Fmt(campo, dez); };
    LinhaImpressa(s, N)
        .em(0, F(n.bcicms))
        .em(19, F(n.vricms))
        .em(34, F(n.bcicmsst))
        .em(49, F(n.vricmsst))
        .em(66, F(n.vrtlprodf))
        .fim();
    Brancas(s, 1);
    LinhaImpressa(s, N)
        .em(0, F(n.vrfrete))
        .em(19, F(n.vrseg))
        .em(34, F(n.outrasdesp))
        .em(49, F(n.vripi))
        .em(66, F(n.vrnf))
        .fim();
    Brancas(s, 2);
    LinhaImpressa(s, N).em(0, QStringLiteral("O PROPRIO")).em(47, QStringLiteral("1")).fim();
    Brancas(s, 3);
    LinhaImpressa(s, N).em(0, n.qtdev).em(13, n.especie).em(54, n.pb).em(68, n.pl).fim();
    Brancas(s, 2);
    const QString msg = MensagemEmLinha(n.mensagem);
    // Five lines are written whatever the length, so nothing below moves. They hold 4 x 50 + 20 =
    // 220 characters, and the rest of a longer message is not printed.
    LinhaImpressa(s, C).em(0, vb::Mid(msg, 1, 50)).fim();
    LinhaImpressa(s, C).em(0, vb::Mid(msg, 51, 50)).fim();
    LinhaImpressa(s, C).em(0, vb::Mid(msg, 101, 50)).fim();
    LinhaImpressa(s, C).em(0, vb::Mid(msg, 151, 50)).fim();
    LinhaImpressa(s, C).em(0, vb::Mid(msg, 201, 20)).fim();
    Brancas(s, 4);
    LinhaImpressa(s, N).em(74, nr).fim();
    s << SaltoPagina;
    return s;
}

NaturezaOperacao CalculaNatureza(db::Recordset& cfopsNota, db::Recordset& cadastro)
{
    NaturezaOperacao r;
    // Both ends at once means no rows. This has to be settled before MoveFirst, which needs a row
    // to move to.
    if (cfopsNota.Bof() && cfopsNota.Eof()) {
        r.situacao = NaturezaOperacao::SemItens;
        return r;
    }
    QString natureza;
    cfopsNota.MoveFirst();
    while (!cfopsNota.Eof()) {
        const QString cfop = cfopsNota[QStringLiteral("cfop")].toString();
        cadastro.FindFirst(QStringLiteral("cfop = ?"), {cfop});
        // One unregistered CFOP stops the whole calculation. natureza is still empty then, but
        // tipo may hold the value of an earlier row, so situacao must be checked before the other
        // fields.
        if (cadastro.NoMatch()) {
            r.situacao = NaturezaOperacao::CfopInexistente;
            r.cfopFaltando = cfop;
            return r;
        }
        const QString natop = cadastro[QStringLiteral("natop")].toString();
        // "VENDA" followed by "REMESSA" gives "VENDA / REMESSA"; the first text goes in without a
        // separator.
        if (natureza.isEmpty())
            natureza = natop;
        else
            natureza = vb::Trim(natureza) + QStringLiteral(" / ") + vb::Trim(natop);
        r.tipo = vb::Left(cadastro[QStringLiteral("tipo")].toString(), 1);
        cfopsNota.MoveNext();
    }
    // Trimmed after the cut, because the 60th character may be a blank.
    r.natureza = vb::Trim(vb::Left(natureza, 60));
    return r;
}

QString AlvoImpressao(const QString& linhaPorta, const QString& pastaPrograma)
{
    const QString nome = fs::FromWindowsPath(vb::Trim(linhaPorta));
    // An empty result means no target was named; joining it would give the program folder itself.
    if (nome.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(nome))
        return nome;
    return fs::Join(pastaPrograma, nome);
}

bool EnviaImpressao(const QString& alvo, const QStringList& linhas, QString* erro)
{
    const QFileInfo info(fs::Resolve(alvo));
    // A target that does not exist yet is not a device, so it is created as a regular file.
    const bool dispositivo = info.exists() && !info.isFile();
    if (dispositivo && info.isDir()) {
        if (erro)
            *erro = QStringLiteral("é uma pasta");
        return false;
    }
    text::TextWriter w;
    // The last argument asks for the temporary file and rename only for regular files; renaming
    // over a device would put a file in its place instead of printing.
    if (!w.open(alvo, text::OpenMode::Output, !dispositivo)) {
        if (erro)
            *erro = w.errorText();
        return false;
    }
    for (const QString& l : linhas)
        w.Print(l);
    // Print's outcome is not looked at in the loop, so success is reported only once Close has
    // succeeded.
    if (!w.Close()) {
        if (erro)
            *erro = w.errorText();
        return false;
    }
    return true;
}

}  // namespace saida
