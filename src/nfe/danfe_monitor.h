// The emission monitor's tools for copies and stuck requests: the log viewer of the return
// folder (F10), "LIMPAR CACHE", "Exportar", "SUPORTE REMOTO" and the waiting panel frmMail
// that the print and e-mail actions show. They live on the monitor window; the monitor builds
// them once (MontaFerramentas) and the actions find them there (Ferramentas).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class ListaArquivos;
class QFrame;
class QLabel;
class QPushButton;
class frmnfe;

class FerramentasMonitor : public QObject {
    Q_OBJECT
public:
    explicit FerramentasMonitor(frmnfe& monitor);

    // The log frame "frmlog", hidden until F10.
    QFrame* frmlog;
    ListaArquivos* File2;         // the return folder, every file
    QPushButton* cmdAbrirLog;     // "Abrir Arquivo Selecionado"
    QPushButton* cmdExcluirLog;   // "Excluir Arquivo Selecionado"
    QPushButton* cmdFecharLog;    // "Fechar"

    QPushButton* cmdLimpaCache;   // "LIMPAR CACHE"
    QPushButton* Command11;       // "Exportar"
    QPushButton* Command10;       // "SUPORTE REMOTO"

    // The waiting panel of the print and e-mail actions.
    QFrame* frmMail;
    QLabel* Label7;               // design caption "AGUARDE... ANEXANDO NF-e AO EMAIL!"

    void MostraLog();             // F10
    void cmdAbrirLog_Click();
    void cmdExcluirLog_Click();
    void cmdFecharLog_Click();
    void cmdLimpaCache_Click();
    void Command11_Click();
    void Command10_Click();
    void File1_DblClick();

    // Shows the panel in front of the monitor's controls and lets pending events run.
    void MostraAguarde();
    void EscondeAguarde();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The selected file of File2 as a full path; "" (with a message) when none is selected.
    QString arquivoSelecionado();

    QPointer<frmnfe> monitor_;
};

namespace danfe {

// Builds the tools on a new monitor window (called once by its constructor).
FerramentasMonitor* MontaFerramentas(frmnfe& monitor);
// The tools of that window (built on first use when missing).
FerramentasMonitor& Ferramentas(frmnfe& monitor);

}  // namespace danfe
