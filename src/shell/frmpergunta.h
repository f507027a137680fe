// The yes/no question window. The caller writes the question into cmdTit, presets
// Var.RespostaPergunta and shows the window modally; the answer comes back in
// Var.RespostaPergunta: "S" from "F10 SIM" (or F10), "N" from "<esc> NÃO", Esc or the close box.
#pragma once

#include "platform/forms.h"

#include <QString>

class QLabel;
class QPushButton;

class frmPergunta : public Form {
    Q_OBJECT
public:
    explicit frmPergunta(QWidget* parent = nullptr);

    QLabel* cmdTit;  // the question; line breaks (CR LF or LF) allowed
    QPushButton* cmdSim;
    QPushButton* cmdNao;

    void cmdSim_Click();
    void cmdNao_Click();

    void setVisible(bool visible) override;

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;
    void Form_Unload(bool& cancel) override;

private:
    bool sim_ = false;
};

// Asks the question in frmPergunta; true when the answer is "S". Leaves the answer in
// Var.RespostaPergunta as the window does.
bool Pergunta(const QString& texto);
