// "Conclusão de Atualização": the support user's screen that brings an older data database up
// to the layout of this release, one button per change. A button runs once per opening of the
// window; the steps themselves live in atualizacao_banco.h.
#pragma once

#include "platform/forms.h"

#include <QString>
#include <map>

class QPushButton;

class frmConcluiUpdate : public Form {
    Q_OBJECT
public:
    explicit frmConcluiUpdate(QWidget* parent = nullptr);

    // Command1 and Command3 to Command28, by name.
    std::map<QString, QPushButton*> Passos;
    QPushButton* Command2;  // "Fechar"

    QPushButton* Botao(const QString& nome) const;
    // Runs the step of the button as its click does.
    void Passo_Click(const QString& nome);
    void Command2_Click();

protected:
    // The weight copy lets events run: the window stays open, and no second step starts,
    // until it ends.
    void Form_Unload(bool& cancel) override { cancel = executando_; }

private:
    bool executando_ = false;
};
