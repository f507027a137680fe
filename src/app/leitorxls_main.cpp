// Reads one sheet of an Excel 97-2003 workbook (.xls) for the program, in a process of its
// own: the spreadsheet library does not survive every malformed file, and here such a file
// can only end this process, never the program that asked.
//
// Usage: nordelix_leitorxls FILE SHEET (the sheet name compared without regard to case).
// Exit code 0: the standard output holds every row of the sheet, the first (headers)
// included, each ended by "\n", its cells (as many as the sheet is wide) separated by "\t",
// in UTF-8 with "\\", "\t", "\n" and "\r" written as two characters ("\\\\", "\\t", "\\n", "\\r").
// Whole numbers are written without decimals ("35"), other numbers with a point.
// Any other exit code is one of LeitorXlsFalha (leitorxls_protocolo.h), with the details
// that the message needs on the standard output.
#include "registers/leitorxls_protocolo.h"

#include <freexl.h>

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdio>

namespace {

QString TextoCelula(const FreeXL_CellValue& c)
{
    switch (c.type) {
    case FREEXL_CELL_INT:
        return QString::number(c.value.int_value);
    case FREEXL_CELL_DOUBLE: {
        const double d = c.value.double_value;
        if (std::floor(d) == d && std::fabs(d) < 1e15)
            return QString::number(qlonglong(d));
        return QString::number(d, 'g', 15);
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return c.value.text_value ? QString::fromUtf8(c.value.text_value) : QString();
    default:
        return {};
    }
}

void Escreve(const QByteArray& b) { std::fwrite(b.constData(), 1, size_t(b.size()), stdout); }

void AcrescentaCelula(QByteArray& saida, const QString& texto)
{
    QByteArray b = texto.toUtf8();
    b.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n").replace('\r', "\\r");
    saida += b;
}

struct Arquivo {
    const void* h = nullptr;
    ~Arquivo()
    {
        if (h)
            freexl_close(h);
    }
};

int Le(const char* caminho, const QString& planilha)
{
    using leitorxls::Falha;
    Arquivo a;
    if (freexl_open(caminho, &a.h) != FREEXL_OK)
        return int(Falha::Abrir);
    unsigned int folhas = 0;
    if (freexl_get_info(a.h, FREEXL_BIFF_SHEET_COUNT, &folhas) != FREEXL_OK)
        return int(Falha::Arquivo);
    int indice = -1;
    for (unsigned int i = 0; i < folhas && indice < 0; ++i) {
        const char* nome = nullptr;
        if (freexl_get_worksheet_name(a.h, static_cast<unsigned short>(i), &nome) == FREEXL_OK && nome &&
            QString::fromUtf8(nome).compare(planilha, Qt::CaseInsensitive) == 0)
            indice = int(i);
    }
    if (indice < 0)
        return int(Falha::SemPlanilha);
    unsigned int linhas = 0;
    unsigned short colunas = 0;
    if (freexl_select_active_worksheet(a.h, static_cast<unsigned short>(indice)) != FREEXL_OK ||
        freexl_worksheet_dimensions(a.h, &linhas, &colunas) != FREEXL_OK)
        return int(Falha::Planilha);
    // The dimensions are what the file says: a sheet beyond the format's own limits, or too
    // large to hold, is refused before a cell is read.
    constexpr unsigned int kLinhasMaximas = 65536;
    constexpr unsigned short kColunasMaximas = 256;
    constexpr quint64 kCelulasMaximas = 4'000'000;
    if (linhas > kLinhasMaximas || colunas > kColunasMaximas || quint64(linhas) * colunas > kCelulasMaximas) {
        Escreve(QByteArray::number(linhas) + ' ' + QByteArray::number(colunas));
        return int(Falha::Grande);
    }
    QByteArray saida;
    for (unsigned int r = 0; r < linhas; ++r) {
        for (unsigned short c = 0; c < colunas; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(a.h, r, c, &v) != FREEXL_OK) {
                Escreve(QByteArray::number(r + 1));
                return int(Falha::Celula);
            }
            if (c > 0)
                saida += '\t';
            AcrescentaCelula(saida, TextoCelula(v));
        }
        saida += '\n';
    }
    Escreve(saida);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return int(leitorxls::Falha::Uso);
    const int r = Le(argv[1], QString::fromLocal8Bit(argv[2]));
    return std::fflush(stdout) == 0 ? r : int(leitorxls::Falha::Uso);
}
