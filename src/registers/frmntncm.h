// Product tax maintenance by NCM: four windows that list the products of an NCM code (or of
// a code prefix) and write new tax values into all of them at once.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"
#include "registers/ncm_produtos.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace fiscal {
class GradeFiscal;
}

// What the four windows share: the NCM box, the list of the products it selects and the
// "Atualizar" button.
class JanelaNcmProdutos : public Form {
    Q_OBJECT
public:
    QLineEdit* txtncm;
    fiscal::GradeFiscal* DBGrid1;
    QPushButton* Command1;  // Atualizar
    db::Recordset Data1;

    void txtncm_Change();
    // The products the list shows and an update changes.
    virtual ncmprod::Selecao selecao() const = 0;

protected:
    explicit JanelaNcmProdutos(QWidget* parent);
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;
    // Runs the list's statement again.
    void atualizaLista();
    // Whether the window lists every product before an NCM is typed.
    virtual bool listaTudoAoAbrir() const { return false; }
    virtual QString ordem() const { return QStringLiteral("dspro"); }
    // Refuses an update without an NCM, which would change every product.
    bool ncmInformado();
    db::DatabasePtr db_;

private:
    bool digitado_ = false;
};

class frmntncmpis : public JanelaNcmProdutos {
    Q_OBJECT
public:
    explicit frmntncmpis(QWidget* parent = nullptr);
    QLineEdit* txtcstpis;
    QLineEdit* txtpis;
    QLineEdit* txtcstcf;
    QLineEdit* txtcf;
    void Command1_Click();
    ncmprod::Selecao selecao() const override;
};

class frmMntNCmIcms : public JanelaNcmProdutos {
    Q_OBJECT
public:
    explicit frmMntNCmIcms(QWidget* parent = nullptr);
    QLabel* Label6;
    QLineEdit* txtST;
    QLineEdit* txtICM;
    QLineEdit* txtcstpis;
    QLineEdit* txtpis;
    QLineEdit* txtcstcf;
    QLineEdit* txtcf;
    void Command1_Click();
    ncmprod::Selecao selecao() const override;

    // The values the boxes give under the issuer's regime (boxes that are not numbers left out).
    ncmprod::Valores valores(bool simples) const;

protected:
    void Form_Load() override;

private:
    void habilita(bool sim);
};

class frmntncmCest : public JanelaNcmProdutos {
    Q_OBJECT
public:
    explicit frmntncmCest(QWidget* parent = nullptr);
    QLineEdit* txtcest;
    QPushButton* Command2;  // Sair
    QPushButton* Command3;  // Abrir Tabela PDF
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    ncmprod::Selecao selecao() const override;

protected:
    bool listaTudoAoAbrir() const override { return true; }
    QString ordem() const override { return QStringLiteral("ncm"); }
};

class frmntncm : public JanelaNcmProdutos {
    Q_OBJECT
public:
    explicit frmntncm(QWidget* parent = nullptr);
    QLineEdit* txtcest;  // the new NCM
    QPushButton* Command2;  // Sair
    void Command1_Click();
    void Command2_Click();
    ncmprod::Selecao selecao() const override;

protected:
    bool listaTudoAoAbrir() const override { return true; }
    QString ordem() const override { return QStringLiteral("ncm"); }
};
