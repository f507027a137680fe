#include "registers/leitorxls.h"

#include <freexl.h>

#include <cmath>

namespace leitorxls {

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

struct Arquivo {
    const void* h = nullptr;
    ~Arquivo()
    {
        if (h)
            freexl_close(h);
    }
};

}  // namespace

std::optional<QList<QStringList>> LePlanilha(const QString& caminho, const QString& planilha, QString* erro)
{
    auto falha = [erro](const QString& m) -> std::optional<QList<QStringList>> {
        if (erro)
            *erro = m;
        return std::nullopt;
    };
    Arquivo a;
    if (freexl_open(caminho.toLocal8Bit().constData(), &a.h) != FREEXL_OK)
        return falha(QStringLiteral("Não foi possível abrir a planilha %1.").arg(caminho));
    unsigned int folhas = 0;
    if (freexl_get_info(a.h, FREEXL_BIFF_SHEET_COUNT, &folhas) != FREEXL_OK)
        return falha(QStringLiteral("Não foi possível ler a planilha %1.").arg(caminho));
    int indice = -1;
    for (unsigned int i = 0; i < folhas && indice < 0; ++i) {
        const char* nome = nullptr;
        if (freexl_get_worksheet_name(a.h, static_cast<unsigned short>(i), &nome) == FREEXL_OK && nome &&
            QString::fromUtf8(nome).compare(planilha, Qt::CaseInsensitive) == 0)
            indice = int(i);
    }
    if (indice < 0)
        return falha(QStringLiteral("A planilha %1 não foi encontrada em %2.").arg(planilha, caminho));
    unsigned int linhas = 0;
    unsigned short colunas = 0;
    if (freexl_select_active_worksheet(a.h, static_cast<unsigned short>(indice)) != FREEXL_OK ||
        freexl_worksheet_dimensions(a.h, &linhas, &colunas) != FREEXL_OK)
        return falha(QStringLiteral("Não foi possível ler a planilha %1.").arg(planilha));
    // The dimensions are what the file says: a sheet beyond the format's own limits, or too
    // large to hold, is refused before a cell is read.
    constexpr unsigned int kLinhasMaximas = 65536;
    constexpr unsigned short kColunasMaximas = 256;
    constexpr quint64 kCelulasMaximas = 4'000'000;
    if (linhas > kLinhasMaximas || colunas > kColunasMaximas || quint64(linhas) * colunas > kCelulasMaximas)
        return falha(QStringLiteral("A planilha %1 é grande demais (%2 linhas e %3 colunas).")
                         .arg(planilha)
                         .arg(linhas)
                         .arg(colunas));
    QList<QStringList> saida;
    saida.reserve(qsizetype(linhas));
    for (unsigned int r = 0; r < linhas; ++r) {
        QStringList linha;
        linha.reserve(colunas);
        for (unsigned short c = 0; c < colunas; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(a.h, r, c, &v) != FREEXL_OK)
                return falha(QStringLiteral("Célula ilegível na linha %1 da planilha %2.").arg(r + 1).arg(planilha));
            linha << TextoCelula(v);
        }
        saida << linha;
    }
    return saida;
}

}  // namespace leitorxls
