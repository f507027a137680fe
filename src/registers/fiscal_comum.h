// What the fiscal register windows share: the grid they show their record source in (filled
// from a record set, read-only unless the window opens it for editing, and then writing a
// changed row back when the grid leaves that row), the LIKE criterion of their code lookups
// and the report of a failed database operation.
#pragma once

#include "platform/db.h"

#include <QString>
#include <QTableWidget>

class QComboBox;
class QGridLayout;
class QKeyEvent;
class QPlainTextEdit;
#include <QVariant>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace fiscal {

class GradeFiscal;

// What a column's box requires beyond a number or a date: why the text typed into the cell is
// refused, or "" when it is taken. It may read the row's other cells through the grid (an
// interval list against the instalment count beside it).
using RegraCelula = std::function<QString(const GradeFiscal& grade, int linha, const QString& texto)>;

struct ColunaGrade {
    QString campo;   // field of the record set
    QString titulo;  // heading
    bool editavel = true;  // when the grid is open for editing
    QString formato = {};  // vb::Format mask of the shown text ("" shows the value as it is)
    bool numero = false;   // holds a number: a cell typed empty or with a text that is no number is refused
    bool data = false;     // holds a date: typed as the date boxes take it, kept as ISO text
    RegraCelula regra = {};
};

// The rules the boxes apply, for the grid columns that stand for them.
// Not empty (blanks alone are empty).
RegraCelula RegraObrigatoria();
// Digits only, as many as one of the counts given; vazia: an empty cell is taken too.
RegraCelula RegraDigitos(std::vector<int> tamanhos, bool vazia);
// One of the codes listed (compared as typed, blanks around aside); vazia as above.
RegraCelula RegraUmDe(QStringList codigos, bool vazia);
// At most maximo characters.
RegraCelula RegraTamanho(int maximo);
// Every rule in turn: the first refusal.
RegraCelula RegraTodas(std::vector<RegraCelula> regras);

// A date typed into a date cell, as the date boxes read it (with a time after it when the column
// keeps one): the ISO text the database keeps ("2024-12-30", "2024-12-30 08:15:00"); nullopt
// when it is no date.
std::optional<QString> DataDaCelula(const QString& digitado);
// "Valor inválido na coluna ..., linha N: texto" with the reason below.
QString TextoCelulaRecusada(const QString& coluna, int linha, const QString& digitado, const QString& motivo);

class GradeFiscal : public QTableWidget {
    Q_OBJECT
public:
    explicit GradeFiscal(QWidget* parent = nullptr);

    void defineColunas(const std::vector<ColunaGrade>& colunas);
    const std::vector<ColunaGrade>& colunas() const { return colunas_; }

    // Reads the record set from its first row. The row keys come from its field "rid" (the
    // record source selects "rowid as rid") when it has one. A changed row still pending is
    // dropped: write it first with GravaPendente. With maxLinhas, reads no more rows than
    // that and returns true when rows were left unread. A read that fails leaves the grid empty.
    bool Preenche(db::Recordset& rs, int maxLinhas = -1);

    // The text of a cell by field name; "" out of range.
    QString texto(int linha, const QString& campo) const;
    // The value a cell stands for, as it is written: a number column's number, a date column's
    // ISO text, a text; Null for an empty cell. Read once the grid took the row (gravaLinha).
    QVariant valor(int linha, const QString& campo) const;
    void defineTexto(int linha, const QString& campo, const QString& texto);
    int coluna(const QString& campo) const;
    // The first row whose field holds the text (compared without case), or -1.
    int linhaCom(const QString& campo, const QString& valor) const;
    // The rowid of a row; -1 for the empty row offered for adding.
    qint64 chave(int linha) const;
    bool linhaNova(int linha) const { return chave(linha) < 0; }
    // Rows that hold records (the empty row for adding is not counted).
    int linhasDeDados() const;

    // Opens the cells of the editable columns for editing; adicionar also offers an empty last
    // row for a new record. Deleting rows is never possible.
    void permiteEdicao(bool editar, bool adicionar = false);
    bool editavel() const { return editar_; }

    // Writes a changed row: called when the grid leaves it and by GravaPendente, once every
    // number cell typed holds a number. Returns false when the row could not be written; the
    // row then gets the values it had before.
    // For a new row the callback returns the new rowid through novaChave.
    std::function<bool(int linha, qint64* novaChave)> gravaLinha;

    // Writes the changed row, if any (an open cell editor is committed first). False when the row
    // was refused (a number cell typed empty or with no number, said naming its column and row)
    // or could not be written: the action that reads the grid must not go on.
    [[nodiscard]] bool GravaPendente();
    bool temPendente() const { return pendente_ >= 0; }
    // The lines are about to go: an open cell editor closes and the changed row is forgotten.
    void DescartaPendente();

private:
    bool preencheLinhas(db::Recordset& rs, int maxLinhas);
    void aoMudarCelula(int linhaAtual, int linhaAnterior);
    void aoMudarItem(QTableWidgetItem* item);
    bool gravaLinhaPendente();
    // The first cell of the row typed with what its column refuses, or -1; motivo: the message.
    int celulaRecusada(int linha, const QStringList& textos, QString* motivo) const;
    void acrescentaLinhaNova();
    void defineFlags(QTableWidgetItem* item, int coluna) const;

    std::vector<ColunaGrade> colunas_;
    std::vector<qint64> chaves_;
    std::vector<QStringList> originais_;
    int pendente_ = -1;
    bool editar_ = false;
    bool adicionar_ = false;
    bool preenchendo_ = false;
    bool gravando_ = false;
};

// The criterion "campo like 'padrao'" as the old engine read it ("*", "?", "#" and [lists] are
// wildcards; case ignored), with the pattern as a parameter. A pattern without wildcards is
// looked up by equality first, so the column's index serves the lookup of every keystroke.
struct Criterio {
    QString sql;
    QVariantList params;
};
Criterio CriterioLike(const QString& campo, const QString& padrao);

// Shows a failed database or file operation to the user ("ATENÇÃO", critical icon).
void MostraErro(const QString& texto);
void MostraErro(const std::exception& e);
// A failed save: drops the record's pending changes (quietly) and shows the error.
void CancelaEMostraErro(db::Recordset& rs, const std::exception& e);

// A field with its caption above it, in row `linha` of fields of a grid layout.
void PoeCampo(QGridLayout* grade, int linha, int coluna, const QString& rotulo, QWidget* campo,
              int largura = 1);
QComboBox* ListaOpcoes(QWidget* pai, const QStringList& opcoes);

// A multi-line box that takes at most `maximo` characters, as a typing limit does.
void LimitaTexto(QPlainTextEdit* caixa, int maximo);
// Enter in a multi-line box of the message windows: the new line goes into the box and then
// the focus moves on, as the key did there. True when the key was Enter in that box.
bool EnterNaCaixa(QPlainTextEdit* caixa, QKeyEvent* e);

// A record set value as the grid and the text boxes show it: numbers with the decimal comma.
QString TextoCampo(const QVariant& valor);

// Whether the file's last line ends with its line end: a table file is written whole, every
// line ended, and one whose last line stops short is a download or a copy cut there. The old
// end-of-file mark (Ctrl+Z) after the last line end is no cut (text::EndsWithLineEnd). An empty
// file ends nothing. False also when the file cannot be read.
bool TerminaEmFimDeLinha(const QString& caminho);

// The lines of a table file read whole, for a table replaced from it: nullopt, with the
// reason in *erro (naming the file, and then mantida: that the table was kept), when it cannot
// be read, is empty or holds only blank lines, or its last line is cut.
std::optional<QStringList> LeTabelaInteira(const QString& caminho, QString* erro,
                                           const QString& mantida = QStringLiteral("A tabela atual foi mantida."));

}  // namespace fiscal
