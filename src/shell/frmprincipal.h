// The main window: menu, toolbar and function keys, the start-up and stop sequences.
#pragma once

#include "platform/forms.h"

#include <QHash>
#include <QSet>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QToolBar;

class frmprincipal : public MainForm {
    Q_OBJECT
public:
    explicit frmprincipal(QWidget* parent = nullptr);
    ~frmprincipal() override;

    // The program's command line as one text (the arguments joined by blanks).
    void setLinhaComando(const QString& linha) { linhaComando_ = linha; }

    // A menu item or top-level menu by its control name; nullptr when unknown.
    QAction* item(const QString& controle) const;
    QMenu* menu(const QString& controle) const;
    // The logged-in user's right to the item (false when the rights disable it).
    bool direito(const QString& controle) const;
    // Runs a menu item as a click does.
    void clicaItem(const QString& controle);
    // F1..F6 and the seventh toolbar button (7).
    void teclaF(int n);

    // The hidden item holding the emission-form setting.
    QAction* formaostrev = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QLabel* lblAguarde = nullptr;
    QLabel* lblAmbiente = nullptr;
    QLabel* pnlUsuario = nullptr;
    QLabel* pnlAmbiente = nullptr;
    QLabel* pnlPastaDados = nullptr;
    QLabel* pnlVersao = nullptr;

    // Set when the start-up has run to its end (for tests and the command-line mode).
    bool inicializado() const { return inicializado_; }
    // The captions shown during the start-up, in order.
    const QStringList& etapas() const { return etapas_; }

    // Ends the program without the stop sequence (an end ordered by another routine).
    void encerraSemRotinaDeSaida();

    // The caption the download window gives its start button ("" for its own).
    const QString& legendaDownload() const { return legendaDownload_; }

    // Rebuilds the title after the company record changes.
    void atualizaTitulo();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(bool& cancel) override;
    void Form_KeyDown(QKeyEvent* e) override;

private:
    void montaMenus();
    void montaBarra();
    void aplicaDisponibilidade();
    void etapa(const QString& texto);
    void inicializa();
    bool login();
    void iniciaMonitor(const QString& arquivoIni);
    void ofereceIbptNoInicio();
    void lembreteMensalXml();
    void rotinaDeSaida();
    void abreEmissao();
    void abreJanela(const QString& nome);

    void itemImpIbt();
    void itemAtualiza(const QString& modo, const QString& legendaBotao);
    void itemImportacoes();
    void itemBackup();
    void itemConcluiUpdate();
    void itemLimpaCache();
    void itemConfigUpdate();
    void itemConsulta(const QString& endereco);
    void itemSair();

    QString linhaComando_;
    QString legendaDownload_;
    QHash<QString, QAction*> itens_;
    QHash<QString, QMenu*> menus_;
    QSet<QString> negados_;
    QStringList etapas_;
    bool inicializado_ = false;
    bool semRotinaDeSaida_ = false;
    bool saidaConfirmada_ = false;
};
