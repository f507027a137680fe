/*
 * Turns the print log into fixed-width text lines and lays those lines out as a paged PDF.
 * LeCabecalhoExtrato and LinhasExtrato do the database reading and return plain values, so
 * GeraExtratoPdf works from them without a database. The titles and the lines share the same
 * column widths, font and size, which keeps them aligned. LinhasExtrato also relies on those
 * widths by position when it puts a running number over the stored one.
 */
#include "prescriptions/extrato_receitas.h"

#include "output/pdfprinter.h"
#include "platform/vb.h"

namespace receituario {

namespace {

// The last argument makes leftJustified cut a longer value, so the result has exactly largura
// characters; a long client name would otherwise push the later columns to the right.
QString EsquerdaExtrato(const QString& t, int largura) { return t.leftJustified(largura, u' ', true); }
// rightJustified alone pads but does not cut, so left() shortens the value first.
QString DireitaExtrato(const QString& t, int largura) { return t.left(largura).rightJustified(largura); }

// The frame, the header (company and technician when there are), the column titles and the
// rules of one page.
void DesenhaPaginaExtrato(PDFPrinter& pdf, const CabecalhoExtrato& c)
{
    pdf.PDFDrawRectangle(4, 7, 585, 830, QString());
    pdf.PDFSetTextColor(0);  // black
    if (c.empresa) {
        const EmpresaExtrato& e = *c.empresa;
        pdf.PDFSetFont(0, 14, 2);
        pdf.PDFTextOut(QStringLiteral("LISTAGEM DE RECEITURÁRIOS EMITIDOS"), 10, 25);
        pdf.PDFDrawLine(5, 27, 588, 27);
        pdf.PDFSetFont(0, 10, 2);
        pdf.PDFTextOut(QStringLiteral("Nome da Empresa: ") + e.nome, 10, 40);
        pdf.PDFSetFont(0, 10, 0);
        pdf.PDFTextOut(QStringLiteral("Endereço: ") + e.rua + QStringLiteral(", ") + e.nr, 10, 50);
        pdf.PDFTextOut(QStringLiteral("Bairro: ") + e.bairro, 10, 60);
        pdf.PDFTextOut(QStringLiteral("CNPJ: ") + e.cnpj, 10, 70);
        pdf.PDFTextOut(QStringLiteral("Ins.Est.:") + e.ie + QStringLiteral(" Telefone: ") + e.fone, 10, 80);
    }
    pdf.PDFDrawLine(5, 82, 588, 82);
    if (c.tecnico) {
        pdf.PDFSetFont(0, 11, 2);
        pdf.PDFTextOut(QStringLiteral("Técnico: ") + c.tecnico->nome + QStringLiteral("(CPF: ") + c.tecnico->cpf +
                           QStringLiteral(")"),
                       10, 98);
    }
    pdf.PDFDrawLine(5, 102, 588, 102);
    pdf.PDFSetFont(1, 10, 2);
    pdf.PDFTextOut(TitulosExtrato(), 5, 114);
    pdf.PDFDrawLine(5, 118, 588, 118);
    // Must stay the last call: the font set here remains in force for the lines GeraExtratoPdf
    // draws next.
    pdf.PDFSetFont(1, 10, 0);
}

}  // namespace

CabecalhoExtrato LeCabecalhoExtrato(db::Database& dados)
{
    CabecalhoExtrato c;
    auto emp = dados.OpenRecordset(QStringLiteral("select * from empresa limit 1"));
    // The CNPJ and the state registration of the company come from the columns cpf and rg.
    if (!emp.Eof())
        c.empresa = EmpresaExtrato{emp["NMEMP"].toString(), emp["RUA"].toString(), emp["NR"].toString(),
                                   emp["BAIRRO"].toString(), emp["cpf"].toString(),  emp["rg"].toString(),
                                   emp["fone"].toString()};
    auto tec = dados.OpenRecordset(QStringLiteral("select * from profresp limit 1"));
    if (!tec.Eof())
        c.tecnico = TecnicoExtrato{tec["nome"].toString(), tec["cpf"].toString()};
    return c;
}

QString TitulosExtrato()
{
    return EsquerdaExtrato(QStringLiteral("Nº TRT"), 18) + u' ' + EsquerdaExtrato(QStringLiteral("Nº RECEITA"), 16) +
           u' ' + EsquerdaExtrato(QStringLiteral("DATA"), 10) + u' ' + EsquerdaExtrato(QStringLiteral("CLIENTE"), 30) +
           u' ' + EsquerdaExtrato(QStringLiteral("CPF/CNPJ"), 18);
}

QString LinhaExtrato(const QString& nrart, const QString& nrrec, const QDate& dtimp, const QString& cliente,
                     const QString& cpf)
{
    const QString art = EsquerdaExtrato(nrart, 18);
    // ART "12345678901" with prescription "42" gives "12345678RA42", right-aligned with four
    // blanks before it. The eight characters come from the padded ART number, so a shorter one
    // leaves blanks before "RA".
    return art + u' ' + DireitaExtrato(art.left(8) + QStringLiteral("RA") + nrrec, 16) + u' ' +
           EsquerdaExtrato(dtimp.toString(QStringLiteral("dd/MM/yyyy")), 10) + u' ' + EsquerdaExtrato(cliente, 30) +
           u' ' + DireitaExtrato(cpf, 18);
}

QStringList LinhasExtrato(db::Database& dados, const QString& nrart, const QDate& inicio, const QDate& fim,
                          const QString& numeroInicial, const std::function<void(const QString&)>& aCada)
{
    QStringList linhas;
    const bool numera = !vb::Trim(numeroInicial).isEmpty();
    QString numero = numeroInicial;
    // Cutting dtimp to its first ten characters lets a print at any hour of the last day count,
    // and makes distinct merge repeated prints of one day into a single line.
    auto hist = dados.OpenRecordset(
        QStringLiteral("select distinct nrart, nrrec, nfnr, substr(dtimp, 1, 10) as dia from histimprec "
                       "where nrart = ? and substr(dtimp, 1, 10) >= ? and substr(dtimp, 1, 10) <= ? "
                       "order by dia, nfnr"),
        {nrart, db::DateIso(inicio), db::DateIso(fim)});
    for (; !hist.Eof(); hist.MoveNext()) {
        const QString nfnr = hist["nfnr"].toString();
        if (aCada)
            aCada(nfnr);
        // The log keeps no series: the first invoice of that number.
        auto nota = dados.OpenRecordset(
            QStringLiteral("select nmcli, cpf from nf_dados where nfnr = ? order by nfnr, serie, rowid limit 1"),
            {nfnr});
        // Skipped before the numbering below, so a row without an invoice uses up no running
        // number.
        if (nota.Eof())
            continue;
        const QDate dia = QDate::fromString(hist["dia"].toString(), Qt::ISODate);
        QString linha = LinhaExtrato(hist["nrart"].toString(), hist["nrrec"].toString(), dia,
                                     nota["nmcli"].toString(), nota["cpf"].toString());
        if (numera) {
            // The ART column (18) and its blank put the prescription at offset 19. The new text is
            // again exactly 16 wide, so the columns after it do not move.
            linha.replace(19, 16, EsquerdaExtrato(linha.left(8) + QStringLiteral("RA") + numero, 16));
            // A start of "100" gives 100, 101, 102. A start that is not a number is repeated on
            // every line.
            if (vb::IsNumeric(numero))
                numero = vb::CStr(QVariant(vb::CDbl(numero) + 1));
        }
        linhas << linha;
    }
    return linhas;
}

// The folder must end with its separator, since "temp/" is appended directly.
QString CaminhoExtrato(const QString& pastaPrograma, const QDateTime& agora)
{
    return pastaPrograma + QStringLiteral("temp/ExtratoReceitas_") + agora.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral(".PDF");
}

bool GeraExtratoPdf(const QString& caminho, const QString& pastaFontes, const CabecalhoExtrato& cabecalho,
                    const QStringList& linhas)
{
    PDFPrinter pdf;
    ComecaDocumentoPdf(pdf, QStringLiteral("Extrato de Receitas"), caminho, pastaFontes, 0);  // points, A4
    DesenhaPaginaExtrato(pdf, cabecalho);
    double y = 128;
    for (const QString& l : linhas) {
        // Lines stand at 128, 140 and so on: the 59th at 824 still fits, the 60th would fall at
        // 836 and opens a page. Testing before drawing avoids an empty last page after exactly 59
        // lines.
        if (y >= 830) {
            pdf.PDFEndPage();
            pdf.PDFNewPage();
            DesenhaPaginaExtrato(pdf, cabecalho);
            y = 128;
        }
        pdf.PDFTextOut(l, 5, y);
        y += 12;
    }
    return pdf.PDFEndDoc();
}

}  // namespace receituario
