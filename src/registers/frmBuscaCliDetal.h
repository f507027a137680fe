// The client picker of the issued-invoice history: lists the own clients or those of the
// sibling sales database named in caminho.txt, and writes the chosen name and CPF/CNPJ
// into the history window's client box.
#pragma once

#include "platform/forms.h"

#include <QList>
#include <QPointer>
#include <QVariantList>

class QComboBox;
class QLabel;
class QPushButton;
namespace produtos {
class GradeLista;
}

namespace db { class Database; }

class frmBuscaCliDetal : public Form {
    Q_OBJECT
public:
    explicit frmBuscaCliDetal(QWidget* parent = nullptr);

    QLabel* lblGrade;       // the grid's caption: source flag and database path
    produtos::GradeLista* DBGrid1;
    QPushButton* Command1;  // "F2 Filtra Nome"
    QPushButton* Command2;  // "F3 Filtra Apelido"
    QPushButton* Command3;  // "F4 Filtra Cnpj/Cpf"

    // "0" own clientes of dados.mdb, "1" the sibling database's.
    QString OrigemBase = QStringLiteral("0");
    // Where the choice goes; when not set, the box Combo2 of the open window frmhistoriconfs.
    QPointer<QComboBox> destino;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    // Writes the current row into the client box and closes; false when the list is empty.
    bool DBGrid1_DblClick();

    // The sibling customer database caminho.txt names: the database file itself, or papel.mdb
    // in the folder it names; "" when it names neither.
    static QString BaseIrma();

    // Name cut or padded to 50 characters, "|" and the CPF/CNPJ.
    static QString TextoEscolha(const QString& nome, const QString& cpf);

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;

private:
    struct Linha {
        QString nome, apelido, cpf, cidade;
    };
    void UsaPropria();
    void Consulta(const QString& sql, const QVariantList& params);
    void Filtra(const QString& prompt, const QString& titulo, const QString& colunaIrma, const QString& colunaPropria);

    std::shared_ptr<db::Database> banco_;
    QList<Linha> linhas_;
};
