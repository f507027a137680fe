// The report wizard: the common exit of the text reports. A report window writes its text
// file, sets Var.CaminhoArquivo (the text) and Var.CaminhoArquivoSaida (the PDF), then:
//     frmgerapdfp w; w.Load(); w.cmbPageSize->setCurrentIndex(0); dlg::ShowModal(&w);
// (or gerapdf::MostraAssistente(0)). The wizard converts, opens, mails or exports the report.
#pragma once

#include "platform/forms.h"

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gerapdf {

// The number at the start of a text, up to the first character that cannot belong to it,
// with a point as the decimal separator ("8.5\" x 11\"" -> 8.5, "90º" -> 90); 0 when none.
double NumeroInicial(const QString& texto);
// The PDF beside a chosen text file: its last three characters replaced by "pdf"
// ("lista.txt" -> "lista.pdf", "a.text" -> "a.tpdf").
QString SaidaPdf(const QString& entrada);

// Writes the "|"-separated lines of the text file into a new workbook at planilha: one row
// per line, one text-formatted cell per field (trimmed of blanks), a field beginning with
// "===" as an empty cell; columns A to Z sized to their contents. False, with the reason in
// erro, when the text cannot be read or the workbook cannot be written (no file is left).
bool ExportaPlanilha(const QString& arquivoTexto, const QString& planilha, QString* erro = nullptr);
// Writes the rows into a new workbook at planilha, one text-formatted cell per entry from
// column A, a null entry as an empty cell; columns A to Z sized to their contents. False, with
// the reason in erro, when the workbook cannot be written (no file is left).
bool GravaPlanilha(const QList<QStringList>& linhas, const QString& planilha, QString* erro = nullptr);

// Loads the wizard, selects the page size (and the font size when >= 0) by list index and
// shows it modally, as every report does.
void MostraAssistente(int indiceTamanhoPagina, int indiceTamanhoFonte = -1);

}  // namespace gerapdf

class frmgerapdfp : public Form {
    Q_OBJECT
public:
    explicit frmgerapdfp(QWidget* parent = nullptr);
    ~frmgerapdfp() override;

    QLabel* lblCaption;
    QLabel* imgIcon;
    QGroupBox* frmTitle;
    QLabel* lblAuthor;
    QLineEdit* txtAuthor;
    QLabel* lblCreator;
    QLineEdit* txtCreator;
    QLabel* lblKeyword;
    QLineEdit* txtKeywords;
    QLabel* lblSubject;
    QLineEdit* txtSubject;
    QLabel* lblTitle;
    QLineEdit* txtTitle;
    QLabel* lblFilename;
    QLineEdit* txtFilename;
    QPushButton* btnOpen;
    QLabel* lblOutputFile;
    QLineEdit* txtOutputFile;
    QPushButton* btnSave;
    QComboBox* cmbFont;
    QComboBox* cmbFontSize;
    QComboBox* cmbRotation;
    QComboBox* cmbPageSize;
    QPushButton* Command2;   // "Exportar Excel"
    QPushButton* Command1;   // "Enviar por email"
    QPushButton* btnConvert; // "Imprimir"
    QPushButton* btnClose;   // "Cancelar"

    void btnOpen_Click();
    void btnSave_Click();
    void btnConvert_Click();
    void Command1_Click();
    void Command2_Click();
    void btnClose_Click();

    // The standard file dialogs; "" when the user cancels.
    QString OpenDialog(QWidget* owner, const QString& filter, const QString& title,
                       const QString& initialFolder);
    QString SaveDialog(QWidget* owner, const QString& filter, const QString& title,
                       const QString& initialFolder, const QString& initialFile);

    // Values of the lists for the conversion.
    int tamanhoFonte() const;
    int rotacao() const;
    float larguraPagina() const;
    float alturaPagina() const;

protected:
    void Form_Load() override;

private:
    bool nomesInformados();
    bool converte();
    void habilitaBotoes(bool on);
};
