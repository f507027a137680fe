// Reads one sheet of an Excel 97-2003 workbook (.xls) for the program, in a process of its
// own: the spreadsheet library does not survive every malformed file, and here such a file
// can only end this process, never the program that asked.
//
// Usage: nordelix_leitorxls FILE SHEET (the sheet name compared without regard to case).
// Exit code 0: the standard output holds every row of the sheet, the first (headers)
// included, each ended by "\n", its cells (as many as the sheet is wide) separated by "\t",
// in UTF-8 with "\\", "\t", "\n" and "\r" written as two characters ("\\\\", "\\t", "\\n", "\\r").
// Whole numbers are written without decimals ("35"), other numbers with a point. A formula
// cell is written as the value the file keeps for it (the result of its last calculation).
// Any other exit code is one of LeitorXlsFalha (leitorxls_protocolo.h), with the details
// that the message needs on the standard output.
#include "registers/leitorxls_protocolo.h"

#include <freexl.h>

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstring>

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

// The values the file keeps for the formula cells of one sheet, by row and column. The
// spreadsheet library reads no formula's value, so the workbook's records are read here: the
// compound file's "Workbook" (or BIFF5 "Book") stream, the sheet found by its name among the
// BOUNDSHEET records, and in its part the FORMULA records (a number in place, a text in the
// STRING record after it). Whatever cannot be read leaves the cells as the library gave them.
class ValoresDeFormulas {
public:
    ValoresDeFormulas(const char* caminho, const QString& planilha)
    {
        QFile f(QString::fromLocal8Bit(caminho));
        if (f.open(QIODevice::ReadOnly) && f.size() < (qint64(1) << 31))
            arquivo_ = f.readAll();
        const QByteArray livro = Fluxo();
        if (!livro.isEmpty())
            LePlanilha(livro, planilha);
    }
    const QString* Valor(unsigned int linha, unsigned short coluna) const
    {
        const auto it = valores_.constFind(Chave(linha, coluna));
        return it == valores_.cend() ? nullptr : &*it;
    }

private:
    static quint64 Chave(quint32 linha, quint16 coluna) { return (quint64(linha) << 16) | coluna; }
    static quint32 U32(const QByteArray& b, qsizetype i)
    {
        return i >= 0 && i + 4 <= b.size() ? quint32(quint8(b[i])) | quint32(quint8(b[i + 1])) << 8 |
                                                 quint32(quint8(b[i + 2])) << 16 | quint32(quint8(b[i + 3])) << 24
                                           : 0xFFFFFFFFu;
    }
    static quint16 U16(const QByteArray& b, qsizetype i)
    {
        return i >= 0 && i + 2 <= b.size() ? quint16(quint8(b[i]) | quint8(b[i + 1]) << 8) : 0xFFFF;
    }

    // A chain of sectors of size tamanho read from dados through tabela; empty when it runs
    // out of the file or loops.
    static QByteArray Cadeia(const QByteArray& dados, qsizetype base, qsizetype tamanho, const QList<quint32>& tabela,
                             quint32 inicio, qint64 bytes)
    {
        QByteArray saida;
        quint32 s = inicio;
        for (qsizetype passos = 0; s < quint32(tabela.size()) && saida.size() < bytes; ++passos) {
            const qsizetype pos = base + qsizetype(s) * tamanho;
            if (passos > tabela.size() || pos < 0 || pos + tamanho > dados.size())
                return {};
            saida += dados.mid(pos, tamanho);
            s = tabela.at(s);
        }
        return saida.size() >= bytes ? saida.left(bytes) : QByteArray();
    }

    QByteArray Fluxo() const
    {
        const QByteArray& a = arquivo_;
        if (a.size() < 512 || !a.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
            return {};
        const int deslocamento = U16(a, 30);
        if (deslocamento < 7 || deslocamento > 16)
            return {};
        const qsizetype setor = qsizetype(1) << deslocamento;
        const quint32 setoresFat = U32(a, 44), diretorio = U32(a, 48), corte = U32(a, 56);
        const quint32 miniFat = U32(a, 60), setoresMiniFat = U32(a, 64);
        quint32 difat = U32(a, 68);
        // The FAT's sectors: 109 in the header, the rest in the DIFAT chain.
        QList<quint32> setoresDaFat;
        for (int i = 0; i < 109 && quint32(setoresDaFat.size()) < setoresFat; ++i)
            setoresDaFat << U32(a, 76 + 4 * i);
        for (int passos = 0; quint32(setoresDaFat.size()) < setoresFat && difat < 0xFFFFFFFAu; ++passos) {
            const qsizetype pos = setor + qsizetype(difat) * setor;
            if (passos > 1'000'000 || pos + setor > a.size())
                return {};
            for (qsizetype i = 0; i + 1 < setor / 4 && quint32(setoresDaFat.size()) < setoresFat; ++i)
                setoresDaFat << U32(a, pos + 4 * i);
            difat = U32(a, pos + setor - 4);
        }
        QList<quint32> fat;
        for (quint32 s : setoresDaFat) {
            const qsizetype pos = setor + qsizetype(s) * setor;
            if (pos + setor > a.size())
                return {};
            for (qsizetype i = 0; i < setor / 4; ++i)
                fat << U32(a, pos + 4 * i);
        }
        QByteArray entradas;
        for (quint32 s = diretorio, passos = 0; s < quint32(fat.size()) && passos <= quint32(fat.size()); s = fat.at(s), ++passos) {
            const qsizetype pos = setor + qsizetype(s) * setor;
            if (pos + setor > a.size())
                return {};
            entradas += a.mid(pos, setor);
        }
        quint32 raizInicio = 0xFFFFFFFFu;
        qint64 raizTamanho = 0;
        for (qsizetype e = 0; e + 128 <= entradas.size(); e += 128) {
            const int bytesNome = U16(entradas, e + 64);
            if (bytesNome < 2 || bytesNome > 64)
                continue;
            const QString nome = QString::fromUtf16(reinterpret_cast<const char16_t*>(entradas.constData() + e),
                                                    bytesNome / 2 - 1);
            const int tipo = quint8(entradas[e + 66]);
            const quint32 inicio = U32(entradas, e + 116);
            const qint64 tamanho = qint64(U32(entradas, e + 120));
            if (tipo == 5) {
                raizInicio = inicio;
                raizTamanho = tamanho;
            }
            if (tipo != 2 || (nome != QLatin1String("Workbook") && nome != QLatin1String("Book")))
                continue;
            if (quint32(tamanho) >= corte)
                return Cadeia(a, setor, setor, fat, inicio, tamanho);
            // A small stream lies in the mini stream, kept in the root entry's chain.
            const QByteArray mini = Cadeia(a, setor, setor, fat, raizInicio, raizTamanho);
            const QByteArray tabelaMini = Cadeia(a, setor, setor, fat, miniFat, qint64(setoresMiniFat) * setor);
            QList<quint32> fatMini;
            for (qsizetype i = 0; i + 4 <= tabelaMini.size(); i += 4)
                fatMini << U32(tabelaMini, i);
            return Cadeia(mini, 0, 64, fatMini, inicio, tamanho);
        }
        return {};
    }

    void LePlanilha(const QByteArray& b, const QString& planilha)
    {
        // The workbook's globals: BIFF8 or BIFF5 by its BOF, then the sheets' positions.
        if (U16(b, 0) != 0x0809)
            return;
        const bool biff8 = U16(b, 4) == 0x0600;
        qsizetype inicio = -1;
        for (qsizetype p = 0; p + 4 <= b.size();) {
            const quint16 tipo = U16(b, p), tamanho = U16(b, p + 2);
            const qsizetype d = p + 4;
            if (tipo == 0x000A)
                break;
            if (tipo == 0x0085 && tamanho >= 8) {
                const int cch = quint8(b[d + 6]);
                QString nome;
                if (biff8) {
                    const bool largo = quint8(b[d + 7]) & 1;
                    const QByteArray t = b.mid(d + 8, largo ? 2 * cch : cch);
                    nome = largo ? QString::fromUtf16(reinterpret_cast<const char16_t*>(t.constData()), t.size() / 2)
                                 : QString::fromLatin1(t);
                } else {
                    nome = QString::fromLatin1(b.mid(d + 7, cch));
                }
                if (nome.compare(planilha, Qt::CaseInsensitive) == 0 && inicio < 0)
                    inicio = qsizetype(U32(b, d));
            }
            p = d + tamanho;
        }
        if (inicio < 0 || U16(b, inicio) != 0x0809)
            return;
        qint64 pendente = -1;  // the cell whose text the next STRING record holds
        for (qsizetype p = inicio; p + 4 <= b.size();) {
            const quint16 tipo = U16(b, p), tamanho = U16(b, p + 2);
            const qsizetype d = p + 4;
            if (d + tamanho > b.size() || tipo == 0x000A)
                break;
            if (tipo == 0x0006 && tamanho >= 14) {
                const quint64 chave = Chave(U16(b, d), U16(b, d + 2));
                pendente = -1;
                if (U16(b, d + 12) != 0xFFFF) {
                    double v = 0;
                    std::memcpy(&v, b.constData() + d + 6, sizeof v);
                    FreeXL_CellValue c{};
                    c.type = FREEXL_CELL_DOUBLE;
                    c.value.double_value = v;
                    valores_.insert(chave, TextoCelula(c));
                } else {
                    switch (quint8(b[d + 6])) {
                    case 0:  // a text, in the STRING record
                        pendente = qint64(chave);
                        break;
                    case 1:  // a boolean
                        valores_.insert(chave, QString::number(quint8(b[d + 8]) ? 1 : 0));
                        break;
                    default:  // an error or an empty text
                        break;
                    }
                }
            } else if (tipo == 0x0207 && pendente >= 0 && tamanho >= 2) {
                const int cch = U16(b, d);
                QString texto;
                if (biff8 && tamanho >= 3) {
                    const bool largo = quint8(b[d + 2]) & 1;
                    const QByteArray t = b.mid(d + 3, largo ? 2 * cch : cch);
                    texto = largo ? QString::fromUtf16(reinterpret_cast<const char16_t*>(t.constData()), t.size() / 2)
                                  : QString::fromLatin1(t);
                } else {
                    texto = QString::fromLatin1(b.mid(d + 2, cch));
                }
                valores_.insert(quint64(pendente), texto);
                pendente = -1;
            }
            p = d + tamanho;
        }
    }

    QByteArray arquivo_;
    QHash<quint64, QString> valores_;
};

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
    const ValoresDeFormulas formulas(caminho, planilha);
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
            const QString* formula = v.type == FREEXL_CELL_NULL ? formulas.Valor(r, c) : nullptr;
            AcrescentaCelula(saida, formula ? *formula : TextoCelula(v));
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
