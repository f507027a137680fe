// "SPED - Contribuições PIS/Cofins": reworks an EFD ICMS/IPI file of fiscal-printer origin into
// sped/<cnpj>_<mmyyyy>_ecf.txt with the product register's fiscal data and the printer's
// totalizer codes, which the window's panel keeps in Ecf_Tot. The file written is checked
// against its layout before the window calls it done; one that fails is removed.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

#include <QString>

class ListaArquivos;
class ListaDrives;
class ListaPastas;
class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
namespace fiscal {
class GradeFiscal;
}

class frmgerasped : public Form {
    Q_OBJECT
public:
    explicit frmgerasped(QWidget* parent = nullptr);
    ~frmgerasped() override;

    // The lists show the first lines of the files only: the files themselves are streamed.
    static constexpr int kLinhasNaLista = 1000;

    ListaDrives* Drive1;
    ListaPastas* Dir1;
    ListaArquivos* File1;    // "Arquivo de Origem do ECF"
    QPushButton* Command1;   // "Abrir Arquivo"
    QPushButton* Command2;   // "Gerar Registros"
    QPushButton* Command3;   // "Fechar"
    QListWidget* List1;      // input lines
    QListWidget* List2;      // output lines
    QLabel* lblLinhas;       // how many lines each file has
    QAction* cadtot;         // "Totalizadores"
    QGroupBox* Frame1;       // "Manutenção Cadastro de Totalizadores do ECF"
    fiscal::GradeFiscal* DBGrid1;
    QPushButton* Command4;   // "Salvar"
    QPushButton* Command5;   // "Cancelar"
    QPushButton* Command6;   // "Excluir Item Selecionado"

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void cadtot_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();

    // The file opened last ("" before one is opened) and the output of the last run.
    QString arquivoAberto() const { return entrada_; }
    QString arquivoGerado() const { return saida_; }

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    void releTotalizadores();
    bool gravaTotalizador(int linha, qint64* novaChave);
    void ocupado(bool sim);
    void mostraLinhas(QListWidget* lista, const QStringList& primeiras, qint64 total);

    db::DatabasePtr dados_;
    QString entrada_;
    QString saida_;
    bool ocupado_ = false;
};
