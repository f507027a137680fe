// "Atualização": the version check of the start-up. It compares the release installed here
// (versao.ini) with the one the update server publishes (ver.txt) and, when the clerk accepts
// a newer one, downloads the updater, checks it against the digest the server publishes
// beside it, starts it and leaves Var.RespostaSN at "N" so that the start-up ends the program.
//
// Var.RespostaSN on closing: "N" when versao.ini is missing or the updater was started (the
// program must end), "S" when the check was abandoned (Cancelar or the watchdog), untouched
// otherwise.
#pragma once

#include "maintenance/atualizacao.h"
#include "maintenance/motor_download.h"
#include "platform/forms.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class AtualizaVersao : public Form {
    Q_OBJECT
public:
    explicit AtualizaVersao(QWidget* parent = nullptr);
    ~AtualizaVersao() override;

    QLabel* lblstatus;
    QProgressBar* ProgressBar;
    QLabel* lblpercentual;
    QGroupBox* Frame1;  // "Versão Atual"
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* Command1;  // "Cancelar"
    QTimer* Timer1;         // the watchdog, every 250 ms

    void Command1_Click();
    void Timer1_Timer();

    bool DownloadFile(const QString& url, const QString& destino, const QString& usuario, const QString& senha);

    float contagem() const { return contagem_; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(bool& cancel) override;

private:
    void ComparaVersao();
    void BaixaNovaVersao();
    void status(const QString& texto);
    void fecha();

    MotorDownload motor_;
    atualizacao::Versao instalada_;
    bool instaladaLida_ = false;
    float contagem_ = 60;
    bool abandonado_ = false;
    bool fechado_ = false;
};
