// The client picker: lists the clients of the own database, or of the external database
// (own layout, or the sibling sales system's layout), and leaves the chosen client in
// RetornoBusca, RetornoBusca2, NomeClienteBusca and OutInfCliente.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

#include <QList>
#include <QVariantList>

class QPushButton;
namespace produtos {
class GradeLista;
}

class frmbuscacli : public Form {
    Q_OBJECT
public:
    explicit frmbuscacli(QWidget* parent = nullptr);
    // The invoice's recipient: the suppliers are listed beside the customers (a return).
    void listaFornecedores(bool sim) { tipoExtra_ = sim ? QStringLiteral("F") : QStringLiteral("C"); }

    produtos::GradeLista* DBGrid1;
    QPushButton* Command1;  // "F2 = Filtra Razão Social"
    QPushButton* Command4;  // "F3 = Filtra Nome Fantasia"
    QPushButton* Command2;  // "F4 = Novo Cliente"
    QPushButton* Command3;  // "F5 = Importar Cliente"

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    // The choice of the grid's current row; false (with a message) when there is none.
    bool DBGrid1_DblClick();

    // The list comes from the sibling sales system's layout (codcli, nomecli).
    bool layoutIrmao() const { return irmao_; }

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;

private:
    struct Linha {
        QString codigo, nome, cpf, fantasia, cidade;
        QVariant outinf;
    };
    void Consulta(const QString& sql, const QVariantList& params);
    void Requery() { Consulta(sql_, params_); }
    void Filtra(const QString& colunaPropria);

    db::DatabasePtr banco_;
    bool irmao_ = false;
    QString tipoExtra_ = QStringLiteral("C");
    QString sql_;
    QVariantList params_;
    QList<Linha> linhas_;
};
