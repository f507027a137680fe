// What the two import windows of NF-e files share: the folder browser with its list of XML
// files, the capture of the selected file or of every file of the folder into the scratch
// database bdtmpxml.mdb, the question on a capture left pending, the deletion of the current
// row and the two exits. Each window says what a capture reads, what its grid shows and what
// its register button does.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"
#include "purchases/leitura_xml.h"

#include <QString>
#include <QStringList>
#include <vector>

class ListaArquivos;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// The question asked, until it is answered "0" (continue) or "1" (discard), when a window
// opens on a capture left in the scratch database; the answer.
QString PerguntaCapturaPendente();

class JanelaImportaXml : public Form {
    Q_OBJECT
public:
    QLabel* Label3;          // "Caminho do XML"
    QLineEdit* Dir1;         // the folder of the file list, chosen with cmdPasta
    QPushButton* cmdPasta;   // "..."
    ListaArquivos* File1;    // the "*.xml" files of Dir1
    QPushButton* Command1;   // "CAPTURA XML SELECIONADO"
    QPushButton* Command6;   // "CAPTURA TODOS XML "
    QPushButton* Command5;   // "EXCLUI ITEM SELECIONADO"
    QPushButton* Command4;   // the register button
    QPushButton* Command2;   // "SAIR"
    QPushButton* Command3;   // "SAIR E NÃO LIMPAR OS XML CAPTURADOS"
    QLabel* lblprogresso;    // where a long run tells how far it is
    QProgressBar* pbProgresso;  // below it, while a capture reads and writes its files

    // A file or the folder is being captured: the window repaints but takes no other action
    // and does not close.
    bool capturando() const { return capturando_; }

    void cmdPasta_Click();
    void Dir1_Change();
    void Command1_Click();
    void Command6_Click();
    void Command5_Click();
    void Command2_Click();
    void Command3_Click();
    void DBGrid2_DblClick();
    virtual void Command4_Click() = 0;

protected:
    JanelaImportaXml(QWidget* parent, const QString& legendaCadastro);

    // Lays the window out: the header boxes of the window (may be null) above its grid, the
    // folder browser and the capture buttons beside them, the other buttons below, with the
    // window's own controls (may be null) before them.
    void Monta(QWidget* cabecalho, QTableWidget* grade, QWidget* opcoes);

    // Opens bdtmpxml.mdb into tmp_; shows why and unloads the window when it cannot.
    bool AbreBancoTemporario();
    // Reads rede.tvn again and opens dados.mdb into dados_, as AbreBancoTemporario does.
    bool AbreBancoDados();
    // The folder of PathXml.txt in the data folder (else the program folder) into Dir1.
    void AbrePastaInicial();
    // Shows a failed database operation.
    void MostraErro(const std::exception& e) const;
    // Shows how far a long run is and lets the window answer; "" clears it.
    void Progresso(const QString& texto);
    // A capture's stage and count, as the purchase capture shows them, after the file the
    // folder capture is at.
    void MostraAndamento(const QString& etapa, qint64 feitos, qint64 total);
    // The column widths of the grid as shares of its width, kept when it is resized.
    void DefineLarguras(std::vector<double> partes);
    void AjustaLarguras();

    // Empties the list before a capture.
    virtual void LimpaLista() = 0;
    // Reads one note the door let in into the list.
    virtual void CapturaArquivo(const QString& caminho, const compras::NotaXml& nota) = 0;
    // Reads the list into the grid again.
    virtual void Relista() = 0;
    // Deletes the grid's current row from the list.
    virtual void ExcluiAtual() = 0;
    // What "SAIR" empties.
    virtual void LimpaAoSair() = 0;
    // Whether the window also reads SAT coupons (CF-e) beside NF-e files.
    virtual bool AceitaCupom() const { return false; }

    bool eventFilter(QObject* objeto, QEvent* evento) override;
    // Refused while a capture goes on.
    void Form_Unload(bool& cancel) override;

    db::DatabasePtr tmp_;
    db::DatabasePtr dados_;
    QTableWidget* grade_ = nullptr;

private:
    // The file list's folder and name.
    QString CaminhoDe(const QString& nome) const;
    void ComecaCaptura();
    void TerminaCaptura();
    std::vector<double> partes_;
    bool capturando_ = false;
    QString arquivoEmAndamento_;  // "Capturando 2 de 5: nome.xml", in a folder capture
    std::vector<std::pair<QWidget*, bool>> habilitados_;  // the controls a capture disabled
};
