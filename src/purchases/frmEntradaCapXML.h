// "Captura do XML Nfe": the purchase entry opens it once its header is typed. The clerk picks
// the supplier's NF-e file, which is read into the scratch database bdtmpxml.mdb and checked
// against the header; the items are linked to products (by GTIN, by the picker on F3 or by
// registering the product), then posted into the purchase entry's invoice. A capture left in
// the scratch tables is offered again the next time the window opens.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"
#include "registers/gradeproduto.h"

#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;

// The data folder's place for the suppliers' NF-e XML files ("xml-compras"), made when missing;
// the capture's file dialog opens there.
QString PastaXmlCompras();

class frmEntradaCapXML : public Form {
    Q_OBJECT
public:
    explicit frmEntradaCapXML(QWidget* parent = nullptr);

    QPushButton* Command1;  // "Importar XML": the capture runs from the activation
    QPushButton* Command2;  // "Confirmar"
    QPushButton* Command3;  // "Cancelar"
    QPushButton* Command4;  // "CADASTRAR PRODUTO"
    QPushButton* Command5;  // "Continuar Depois" (hidden)
    QPushButton* Command6;  // "Cadastra Todos" (hidden)
    QListView* List1;       // the file as read, one element (or line) a row
    QLineEdit* Text2;       // "Chave Acesso"
    QLineEdit* txtmodelo;
    QLineEdit* txtSerie;
    QLineEdit* txtNF;
    QLineEdit* txtdte;
    QLineEdit* txtCnpj;     // "Cnpj Emitente"
    QLineEdit* txtcdfor;
    QLineEdit* txtnmfor;
    QLineEdit* txtsCodFor;  // supplier code of the sales system, picked by double-click
    QLabel* lblcpf;
    QLineEdit* txtverxml;
    QLabel* lblproduto;
    QLineEdit *txtbcicm, *txtvricm, *txtbcicmst, *txtvricmst, *txtvripi, *txtvrfrete, *txtvrseg,
        *txtvroutro, *txtvrprod, *txtvrdesc, *txtVrNF;
    produtos::GradeLista* DBGrid2;  // the items of nfitem
    // Shown while a file is captured: the stage and how far it is.
    QLabel* lblAndamento;
    QProgressBar* pbCaptura;

    // Window values.
    QString PedeArquivo;    // "S": ask for a file on activation
    QString ArquivoXml;     // the chosen file
    QString CrtEmpresa;     // empresa.Crt
    QString CrtFornecedor;  // CRT of the file's emitter
    QString CodFornecedor;  // picked through txtsCodFor

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void DBGrid2_DblClick();
    void DBGrid2_RowColChange();
    void DBGrid2_KeyDown(int keyCode);
    void txtsCodFor_DblClick();
    void CalculaTotaisXml();
    // Posts the items into the sibling sales system's database; no control of the window
    // offers it.
    void AtualizaEstoqueXml();
    // The columns of the item grid, and the fields the clerk may change in it.
    static std::vector<produtos::ColunaLista> ColunasDosItens();
    static const QStringList& CamposEditaveis();
    // A file is being read, matched or written: the window repaints but takes no other action.
    bool capturando() const { return capturando_; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(QKeyEvent* e) override;
    void Form_Unload(bool& cancel) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void MostraItens();
    void CelulaEditada(int linha, int coluna);
    // A cell still open goes into the grid (and the capture) before an action reads the items;
    // false when what it held was refused (said, naming it): the action does not go on.
    bool TomaGrade();
    qint64 LinhaAtual() const;
    void CadastraItem(qint64 linha);
    void MostraAndamento(const QString& etapa, qint64 feitos, qint64 total);
    void ComecaCaptura();
    void TerminaCaptura();

    db::DatabasePtr tmp_;    // bdtmpxml.mdb
    db::DatabasePtr dados_;  // dados.mdb
    bool preenchendo_ = false;
    bool celulaRecusada_ = false;
    bool capturando_ = false;
};
