// "Reimpressão de DANFE": the manager of issued NF-e. It lists nf_dados (sorted, filtered,
// searched by series and number), follows the current invoice's authorised XML in its month
// folder, and hands the invoice to the e-mail history, cancellation, correction-letter, status
// and customer e-mail windows. Its own actions: reprint of the DANFE or cancelled copy and
// print of the whole list through the DANFE printer (or the DANFE PDF through the command-file
// monitor), export of the DANFE PDF and XML, the month's XML package mailed to the accountant
// and the copy of the month's XML files to a drive or folder.
//
// Opened from NF-e > "Gerenciador de NF-e", F2 of the main window, the invoice window (F12),
// the emission queue, and the start-up's monthly reminder, which sets Var.MesAnoEnvioXml to
// "S" so that the package starts as soon as the window is active.
#pragma once

#include "platform/forms.h"
#include "reports/gerenciador_nfe.h"
#include "platform/db.h"

#include <QString>

#include <memory>

class ListaArquivos;
class ListaDrives;
class ListaPastas;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace produtos { class GradeLista; }

class frmnfereimprime : public Form {
    Q_OBJECT
public:
    explicit frmnfereimprime(QWidget* parent = nullptr);
    ~frmnfereimprime() override;

    QLineEdit* txtSerie;
    QLineEdit* txtNF;
    QPushButton* Command1;   // "LOCALIZAR"
    QPushButton* Command11;  // "FILTRAR"
    QPushButton* Command12;  // "Imprimir Todos"
    QLabel* lblmsg;          // hidden: the package's wait message
    QPushButton* Command4;   // "ENVIA XML/PDF POR EMAIL"
    QPushButton* Command5;   // "EXPORTA XML/PDF"
    QPushButton* Command10;  // "HISTÓRICO DE EMAIL"
    QPushButton* Command3;   // "CONSULTAR NFe"
    QPushButton* Command2;   // "IMPRIMIR"
    QComboBox* Combo1;       // "Ordenar por?"
    QPushButton* Command15;  // "CANCELA NF-e"
    QPushButton* Command16;  // "CARTA DE CORREÇÃO CCE"
    produtos::GradeLista* DBGrid1;
    ListaArquivos* File1;    // the current invoice's authorised XML
    QPushButton* Command8;   // "EXPORTA MOVIMENTAÇÃO DO MÊS"
    QPushButton* Command9;   // "ENVIA MOVIMENTAÇÃO DO MÊS POR EMAIL"

    // The copy frame "Copia do XML para um dispositivo movél", hidden until Command8.
    QGroupBox* Frame1;
    ListaDrives* Drive1;
    ListaPastas* Dir1;
    ListaArquivos* File2;    // the destination's files
    QPushButton* Command6;   // "Copiar para o destino informado"
    QPushButton* Command7;   // "Fechar"

    QString OrdemLista;
    QString MesAnoPacote;

    void Combo1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();
    void Command11_Click();
    void Command12_Click();
    void Command15_Click();
    void Command16_Click();
    void Drive1_Change();
    void Dir1_Change();
    void DBGrid1_RowColChange();

    // The current invoice's column (from its row of nf_dados); "" without a current row.
    QString Campo(const QString& coluna) const;
    QString CampoDaLinha(int linha, const QString& coluna) const;
    // The list's statement as last run.
    QString RecordSource() const { return recordSource_; }

    // Whether one of the month's roads (the package, the copy) is running.
    bool Executando() const { return executando_; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    // A road running keeps the window open: closing it would cut the run.
    void Form_Unload(bool& cancel) override;

private:
    class Rodando;
    // Runs the list's statement again; the first row becomes current.
    void Refresh();
    void mostraLista(const histnfe::Filtro& filtro);
    bool temDireito(const QString& item) const;
    // The month question of the package and the copy; nullopt when cancelled or invalid (the
    // user has been told). padrao: the answer offered.
    std::optional<QString> perguntaMes(const QString& padrao);
    void reimprimePeloMonitor(const histnfe::ArquivosNota& a, const QString& chave);
    // The packed month to the e-mail window of the workstation's channel.
    void enviaPacote(const QString& zip);
    // File1 shows the names the owner lists in pastaMostrada_.
    void mostraPasta();

    db::DatabasePtr db_;
    histnfe::Filtro filtro_;
    QString recordSource_;
    QString pastaMostrada_;  // the folder whose names File1 shows
    // The month folder the copy frame copies from (chosen by Command8).
    QString pastaCopia_;
    // The month's authorised NF-e as the owner listed them when the copy frame was opened.
    QList<pacote::Autorizado> autorizadasCopia_;
    bool executando_ = false;
};
