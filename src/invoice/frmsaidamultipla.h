// The emission queue: every invoice number taken and not finished (nf_controle ok "N"), from
// which a clerk begins a new NF-e or takes an open one up again, and through which a program
// that started the system has its invoice begun or resumed and gets its answer file.
#pragma once

#include "invoice/controle_dados.h"
#include "platform/forms.h"
#include "registers/gradeproduto.h"

#include <QString>
#include <functional>

class QPushButton;

class frmsaidamultipla : public Form {
    Q_OBJECT
public:
    explicit frmsaidamultipla(QWidget* parent = nullptr);
    ~frmsaidamultipla() override;

    saida::ControleDados Data1;       // open numbers, by series and number
    produtos::GradeLista* DBGrid1;
    QPushButton* Command1;  // "F1 NOVA NFe"
    QPushButton* Command3;  // "F2 REIMPRESSÃO NFe"
    QPushButton* Command5;  // "F10 ATUALIZA TELA"
    QPushButton* Command4;  // "ESC = Sair"
    QPushButton* Command2;  // "TENTAR MAIS TARDE"

    void Command1_Click();  // new invoice
    void Command2_Click();  // try later
    void Command3_Click();  // reprint window
    void Command4_Click();  // exit
    void Command5_Click();  // refresh
    void DBGrid1_DblClick();
    // Reloads the list (also used by the invoice window when it is left with Esc).
    void CarregaLista();

    // Set once an operation has ended the program (the window is then closed as well).
    bool ProgramaEncerrado = false;
    // How the program is ended; by default the main window closes without its stop sequence
    // (in integration mode the start-up ends the program itself once this window closes).
    static std::function<void()>& EncerraPrograma();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Retoma();
    void AbreNota(const QString& serie, const QString& nfnr);
    void Encerra();
    // Puts the record set on the grid's current row; false when there is none.
    bool LinhaAtual();
    void GravaRetorno(const QString& prefixo, const QString& id, const QString& serie, const QString& nfnr);
};
