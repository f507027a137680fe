// "Cte - Carta de Correção": the correction letters of one transport document. The clerk
// saves the corrected fields of a letter item by item (CTEcartacorr, one row per field),
// sends the letter as the event 110110 to the signing monitor and has the registered event
// printed by the printing monitor. Opened by the list window's "Carta Correção", which leaves
// the series and number in SerieDocumento and NumeroDocumento and the authorised XML's path
// in RetornoBusca2.
#pragma once

#include "platform/forms.h"
#include "transport/cte_eventos.h"

#include <QDate>
#include <QList>
#include <QString>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
namespace produtos {
class GradeLista;
}

class frmCTE_CartaCorr : public Form {
    Q_OBJECT
public:
    explicit frmCTE_CartaCorr(QWidget* parent = nullptr);
    ~frmCTE_CartaCorr() override;

    QLineEdit* txtSerie;  // "Serie"
    QLineEdit* txtNF;     // "CTe No"
    QLineEdit* txtnrev;   // "No Evento"
    QLineEdit* txtdtev;   // "ID Grupo"
    QLineEdit* txthrev;   // "ID Tag"
    QLineEdit* txtexto;   // "Correção"
    QLineEdit* txtnri;    // "Item"
    produtos::GradeLista* DBGrid1;  // the CT-e
    QTableWidget* DBGrid2;          // "Item(ns) a Ser(em) Corrigido(s)"
    QTableWidget* DBGrid3;          // "Caartas Já Emitidas"
    QPlainTextEdit* WEBArq;         // the authorised XML
    QPushButton* Command8;  // "Salvar"
    QPushButton* Command1;  // "Salvar e Transmitir"
    QPushButton* Command6;  // "Emitir Uma Nova Carta"
    QPushButton* Command3;  // "Reimprimir Carta"
    QPushButton* Command2;  // "Fechar"
    QGroupBox* Frame1;      // "Transmissão da Carta de Correção"
    QListWidget* List1;
    QPushButton* Command5;  // "Imprimir Carta"
    QPushButton* Command7;  // "Fechar" of the frame

    void txtNF_LostFocus();
    void Command8_Click();
    void Command1_Click();
    void Command6_Click();
    void Command3_Click();
    void Command2_Click();
    void Command5_Click();
    void Command7_Click();
    void DBGrid2_DblClick(int linha);
    void DBGrid3_DblClick(int linha);

    bool Aguardando() const { return aguardando_; }

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    // The CT-e of the boxes; false when there is none.
    bool leConhecimento();
    // Whether the stored CT-e takes a letter; the refusal is shown.
    bool permiteCarta();
    void carregaCartas(bool propoe);
    void leItens();
    int sequencia() const;
    QString serieCte() const;  // the typed series as the CT-e are stored
    void aguardaRetorno(int seq);
    // True when the print command went (the letter's event is filed).
    bool imprimeCarta();

    QString chave_;
    QString carregado_;  // series/number the boxes last loaded
    QDate dte_;
    QList<cte::ItemCarta> itens_, outras_;
    bool aguardando_ = false;
};
