// The outgoing-invoice window: where a clerk keys an invoice (header, recipient, items,
// services, carrier and volumes, referenced documents, payment) and hands it over to the NF-e
// writer or prints it on paper.
//
// Other windows write into its fields and press its buttons (the order-billing and import
// windows, the queue, the NF-e windows), so every control and every window value is public and
// named as the rest of the system knows it. Writing a field runs its _Change handler at once.
//
// The operations live in several files by theme:
//   frmsaida_ui.cpp        the controls and their layout, the signal wiring
//   frmsaida.cpp           load, activation, unload, keys, the saves, payment, the hand-over
//   frmsaida_numeracao.cpp beginning an invoice, its number and access key, pending numbers
//   frmsaida_estado.cpp    invoice state from the monitor folders, certificate check, kits,
//                          carrier pick
//   frmsaida_impressao.cpp model-1 printing, referenced documents
//   frmsaida_itens.cpp     product lookup, NCM, CFOP, code/GTIN events, unit of sale
//   frmsaida_item_gravar.cpp  item checks, taxes, item save with stock, item deletion
//   frmsaida_totais.cpp    services, spreading, value boxes, totals, freight and insurance
//   frmsaida_espelho.cpp   mirror import, item complement, import declaration
#pragma once

#include "invoice/controle_dados.h"
#include "invoice/declaracao_importacao.h"
#include "invoice/impostos_item.h"
#include "invoice/totais_nota.h"
#include "platform/forms.h"
#include "registers/gradeproduto.h"

#include <QString>
#include <optional>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

class frmsaida : public Form {
    Q_OBJECT
public:
    explicit frmsaida(QWidget* parent = nullptr);
    ~frmsaida() override;

    // ---- Start panel -------------------------------------------------------------------
    QGroupBox* Frame1;       // "Iniciar Digitação de Nota Fiscal"
    QLabel* Label1;          // "Informe a Série"
    QComboBox* Combo1;       // series list (series.ini)
    QLineEdit* Text4;        // hidden: the series line's description
    QPushButton* Command11;  // "Iniciar"
    QPushButton* Command12;  // "Fechar"
    QGroupBox* Frame3;       // waiting panel (certificate check)
    QLabel* Label11;
    QLabel* Label10;
    QTimer* Timer1;

    // ---- Header ------------------------------------------------------------------------
    QLineEdit* txtSerie;
    QLineEdit* txtnfnr;
    QDateEdit* txtdte;       // emission date
    QDateEdit* txtdts;       // exit date
    QLineEdit* txthr;        // exit time HH:MM
    QLineEdit* txtform;      // tax regime "1".."4" ("1" and "4" Simples Nacional)
    QLineEdit* txtufemite;
    QLineEdit* txtchave;
    QPushButton* Command30;  // "GERA CHAVE DE ACESSO"
    QComboBox* txtemis;      // "1 - Normal" .. "4 - Devolução"
    QComboBox* cboIdDest;    // "1 - Op.Interna" ..
    QComboBox* txtpcons;     // "0 - Não", "1 - Sim"
    QComboBox* txtpatend;    // "0 - Não se Aplica" ..
    // A sale not made in person: whether a third party's platform took it, its CNPJ and the
    // seller's identification there.
    QComboBox* cboIntermed;  // "0 - Não", "1 - Sim"
    QLineEdit* txtcnpjintermed;
    QLineEdit* txtidintermed;
    QLineEdit* txtNatOp;
    QPlainTextEdit* txtmsg2; // invoice message, at most 600 characters typed
    QLineEdit* txtMsgPed;
    QPushButton* Command10;  // "PESQUISA MSG"
    QLineEdit* txtlimite;    // item limit (nf.ini line 1)
    QLineEdit* Text5;        // Simples Nacional statements
    QLineEdit* Text6;
    QLineEdit* Text7;
    QPushButton* Command2;   // "F3 SALVAR" (header save)
    QPushButton* Command21;  // "F11 NOVA NOTA FISCAL"
    QPushButton* Command20;  // "F1 CADASTRA CFOP"
    QPushButton* Command22;  // "ABRIR CADESP"
    QPushButton* Command19;  // "F6 NOVO PRAZO"
    QPushButton* Command15;  // "F8 FATURAR PEDIDO"
    QPushButton* Command26;  // "IMPORTAR CFe / NFCe / KIT"
    QPushButton* Command29;  // "IMP. REQUISIÇÃO" / "REIMPORTAR PEDIDO"
    QPushButton* Command24;  // production-order import
    QPushButton* Command23;  // preview of the NF-e
    QPushButton* Command9;   // NF-e file without emission (no target: kept hidden)
    QPushButton* cmdBuscaCli;  // opens the customer picker

    QTabWidget* SSTab1;

    // ---- Tab 0 "Destinatário" -------------------------------------------------------------
    QLineEdit* txtCdCli;
    QLineEdit* txtNmCli;
    QLineEdit* txtcpfcli;
    QLineEdit* txtruacli;
    QLineEdit* txtnrcli;
    QLineEdit* txtbairrocli;
    QLineEdit* txtcepcli;
    QLineEdit* txtcidadecli;
    QLineEdit* txtufcli;     // "EX" = abroad
    QLineEdit* txtfonecli;
    QLineEdit* txtrgcli;
    QLineEdit* txtemail;
    QLineEdit* txtcomplemento;
    QLineEdit* txtufnfe;     // IBGE state code
    QLineEdit* txtcidadenfe; // IBGE municipality code
    QLineEdit* txtpaisnfe;   // country code

    // ---- Tab 1 "Produtos" --------------------------------------------------------------
    QLineEdit* txtCdPro;
    QLineEdit* txtDsPro;
    QLineEdit* txtcomplprod;
    QLineEdit* txtunpro;
    QLineEdit* txtcdgtin;
    QLineEdit* txtcdanp;
    QLineEdit* txtufanp;
    QLineEdit* txtrbcicms;
    QLineEdit* txtpFCP;
    QLineEdit* txtipi;
    QLineEdit* txtiva;
    QLineEdit* txtperibt;
    QLineEdit* txtcstpis;
    QLineEdit* txtpis;
    QLineEdit* txtcstcf;
    QLineEdit* txtcofins;
    QLineEdit* txtST;
    QLineEdit* txtvru;
    QLineEdit* txtvrt;
    QLineEdit* txtQtde;
    QLineEdit* txtncm;
    QLineEdit* txtcest;
    QLineEdit* txticms;
    QLineEdit* txtcfop;
    QLineEdit* txtcalc;      // CFOP flags: ICMS, ST, IPI
    QLineEdit* txtmovimenta; // CFOP flag: moves stock
    QLineEdit* txtxNPed;
    QLineEdit* txtxnItPed;
    QComboBox* Combo2;       // origin "0 - Nacional" .. "8 - ..."
    QLabel* l_Genero;
    QPushButton* Command16;  // "F10 PESQUISA PRODUTOS"
    QPushButton* cmdHstProduto;  // "HST PRODUTO": what the product was billed to this customer
    QPushButton* Command1;   // "SALVAR" (product item)
    produtos::GradeLista* DBGrid1;  // product items (Data7)
    QGroupBox* Frame2;       // description chooser
    QListWidget* List1;
    QGroupBox* frmun;        // "UN Disp."
    produtos::GradeLista* DBGrid5;  // units of sale (Data17)

    // ---- Tab 2 "Serviços" --------------------------------------------------------------
    QLineEdit* txtcdsrv;
    QComboBox* txtdssrv;     // name in 40 characters + "|" + code
    QLineEdit* txtcfopsrv;
    QLineEdit* txtcalcimp;
    QLineEdit* txtiss;
    QLineEdit* txtqtdesrv;
    QLineEdit* txtvrusrv;
    QLineEdit* txtunsrv;
    QLineEdit* txtibt;
    QLineEdit* txtvdesc;
    QLineEdit* Text1;        // service list code
    QLineEdit* Text2;        // PIS rate
    QLineEdit* Text3;        // COFINS rate
    QComboBox* txtexiss;     // ISS exigibility
    QComboBox* txtincfisc;   // "1 - Sim", "2 - Não"
    QPushButton* Command4;   // "SALVAR" (service item)
    produtos::GradeLista* DBGrid2;  // service items (Data8)

    // ---- Tab 3 "Transportador/Imp" -----------------------------------------------------
    QComboBox* txtcdtra;     // carrier name in 40 characters + "|" + code
    QLineEdit* txtcpftra;
    QLineEdit* txtruatra;
    QLineEdit* txtcidadetra;
    QLineEdit* txtuftra;
    QLineEdit* txtrgtra;
    QLineEdit* txtPlaca;
    QLineEdit* txtUFPlaca;
    QLineEdit* txtplacareb;
    QLineEdit* txtufreb;
    QComboBox* txtfrete;     // "0 - Remetente CIF" .. "9 - Sem Frete"
    QLineEdit* txtqtdev;
    QLineEdit* txtespecie;
    QLineEdit* txtmarca;
    QLineEdit* txtnumero;
    QLineEdit* txtpl;
    QLineEdit* txtpb;
    QLineEdit* txtvrfrete;
    QLineEdit* txtlitemprod;
    QLineEdit* txtlqtdeprod;
    QLineEdit* txtvrtlprod;
    QLineEdit* txtbcicms;
    QLineEdit* txtvricms;
    QLineEdit* txtbcicmsst;
    QLineEdit* txtvricmsst;
    QLineEdit* txtvripi;
    QLineEdit* txtoutrasdesp;
    QLineEdit* txtvrdesc;
    QLineEdit* txtvrtlsrv;
    QLineEdit* txtvrtlsrvf;
    QLineEdit* txtvriss;
    QLineEdit* txtvpis;
    QLineEdit* txtvcofins;
    QLineEdit* txtvrseg;
    QLineEdit* txtvrf;
    QLineEdit* txtvrtlprodf;
    QLineEdit* txtVrNF;
    QLineEdit* txtvrfatura;
    QPushButton* Command18;  // "F7 DESCONTO"
    QPushButton* Command5;   // "SALVAR DADOS"

    // ---- Tab 4 "NF Referênciada" ----------------------------------------------------------
    QComboBox* Combo3;
    QPushButton* Command13;  // "Digitar Documento"
    produtos::GradeLista* DBGrid4;  // referenced documents (Data13)

    // ---- Tab 5 "Encerrramento" -----------------------------------------------------------
    produtos::GradeLista* DBGrid3;  // instalments (Data9)
    produtos::GradeLista* DBGrid7;  // payment means (Data22)
    produtos::GradeLista* DBGrid6;  // orders billed (Data19)
    QComboBox* txtfp;        // payment terms: "000|X;Outros", then qtp "|" intervalo
    QComboBox* cboMeioPagto; // payment-means codes "01-Dinheiro" .. "90-Sem Pagamento"
    QLineEdit* txtVrMP;
    QPushButton* Command7;   // "SALVAR MEIO PAGTO"
    QLineEdit* txtVrBol;
    QPushButton* Command6;   // "SALVAR NOTA FISCAL"

    // ---- Record sources (dados.mdb of the data folder) --------------------------------
    saida::ControleDados Data1, Data2, Data3, Data4, Data5, Data6, Data7, Data8, Data9, Data10,
        Data11, Data12, Data13, Data14, Data15, Data16, Data17, Data18, Data19, Data21, Data22,
        Data23;

    // ---- Window values -------------------------------------------------------------------
    // Stored state of the invoice shown (set by the reload).
    QString ChaveNota, OkNota = "N", StNota, ProcessadaNota = "N";
    // The item being entered.
    QString CdProItem, CdBarraItem;
    double PesoBrutoItem = 0, PesoLiquidoItem = 0;
    double PercCreditoSN = 0, ValorCreditoSN = 0;
    double AliqIcmsStItem = 0;  // the ICMS-ST rate of the item being saved (0: its ICMS rate)
    // The register's ICMS-ST margin of the product looked up (0: none) and the text the "% IVA"
    // box was given from it for the operation (MostraMargemSt). A box that still shows that text,
    // unedited, holds the register's margin, adjusted again whenever the operation changes; a
    // margin the clerk typed is kept as typed.
    double IvaCadastroItem = 0;
    QString IvaMostrado;
    void MostraMargemSt();
    double MargemDoCadastro() const;  // IvaCadastroItem where the box holds it; 0 where typed
    double PercIbptEstado = 0, PercIbptFederal = 0, PercIbptMunicipal = 0;
    QString CfopTipo, CfopVenda, CfopRetrem, CfopRement;
    double CfopDiferimento = 0;  // the CFOP's share of the ICMS deferred (CST 51), percent
    double ProximoItemNF = 1;
    QString DescontoCupom;   // discount of an item brought by the coupon import
    // The import declaration typed for the item being saved (import invoices), written with it.
    std::optional<saida::DeclaracaoImportacao> DeclaracaoItem;
    QString ItemGravado;     // "S" once the item save went through
    double ValorFaturar = 0; // invoice amount to be paid (totals)
    // The amount to be paid when the means of payment were keyed or loaded (-1: none known):
    // means kept from another total pay what the invoice no longer is.
    double TotalDosMeiosPagto = -1;
    int ContadorTimer = 0;

    // ---- Frame (frmsaida.cpp) ------------------------------------------------------------
    void txtCdCli_Change();
    void txtnfnr_Change();
    void Command2_Click();   // header save
    void Command5_Click();   // transport save
    void Command6_Click();   // final save
    void Command7_Click();   // payment means
    void Command11_Click();  // start
    void Command12_Click();
    void Command13_Click();
    void Command15_Click();
    void Command19_Click();
    void Command20_Click();
    void Command21_Click();
    void Command22_Click();
    void Command23_Click();
    void Command24_Click();
    void Command26_Click();
    void Command29_Click();
    void Command30_Click();
    void Command10_Click();
    void cmdBuscaCli_Click();
    void Combo1_Click();
    void DBGrid4_DblClick();
    void List1_DblClick();
    void Timer1_Timer();
    void GeraParcelas();
    void ValidaEmissao();
    void SomaMeiosPagto();
    bool MeiosPagtoDoTotal();  // false: the save stops (the means were offered again)
    // The invoice message split over MSG1..msg4 and joined back.
    void GravaMensagem(db::Recordset& rs);
    // Writes the header columns into the current (added or edited) nf_dados row.
    void GravaCabecalho(db::Recordset& rs);
    // A column of the invoice row that the header's save writes from a box the clerk sees.
    struct CampoCabecalho {
        QString coluna;
        QString caixa;  // the caption of its box
        QVariant valor;
    };
    QList<CampoCabecalho> CamposCabecalho();
    // The captions of the header's boxes that no longer show what the invoice row holds (a box
    // changed after the header's save); empty when the row is not there.
    QStringList CabecalhoAlterado();
    // The header's save; false when it stopped. exterior ("I", "E"): what a recipient abroad is,
    // known without asking the clerk.
    bool SalvaCabecalho(const QString& exterior = QString());
    // F4: the mirror of an import invoice imported into the invoice, which is then saved as F3
    // saves it, an import.
    void ImportaEspelho();
    void GravaTransporte(db::Recordset& rs);

    // ---- Numbering (frmsaida_numeracao.cpp) ---------------------------------------------
    void IniciaNota();
    // Makes the number box read-only while it holds the number Iniciar gave (or editable again).
    void ProtegeNumero(bool protegido = true);
    void GeraChaveAcesso();

    // ---- State, certificate, kits, carrier (frmsaida_estado.cpp) ------------------------
    void txtnfnr_LostFocus();
    void VerificaCertificado();
    // The certificate query of this window: names of its own in the monitor's folders, so that
    // no other window or workstation takes its answer or writes over its request.
    QString ArquivoPedidoCertificado() const;
    QString ArquivoRespostaCertificado() const;
    void ImportaKit();
    void txtcdtra_Click();

    // ---- Printing and references (frmsaida_impressao.cpp) --------------------------------
    void ImprimeNota();

    // ---- Item lookup (frmsaida_itens.cpp) --------------------------------------------------
    void txtCdPro_Change();
    void txtcfop_Change();
    void txtncm_Change();

    // ---- Item save and deletion (frmsaida_item_gravar.cpp) -------------------------------
    void Command1_Click();

    // ---- Services, spreading, totals (frmsaida_totais.cpp) -------------------------------
    void Command4_Click();
    void Command18_Click();
    // False when the run stopped at an item with an invalid GTIN: the totals shown are then
    // the previous run's, and a save must not store them.
    bool CalculaTotais();
    // After an item was saved, deleted or re-keyed: the totals, and the nature the row now holds.
    void SegueItens();
    // The window's second totals pass, which no event runs: the same totals as CalculaTotais
    // (the invoice's values have one owner), then the warning of an invoice at its item limit.
    void RecalculaTotais();

    // The items' weights of the last totals run, and the invoice they were summed for.
    totais::PesosItens PesosSomados;
    QString PesosSomadosNota;

    // ---- Mirror import, complement, import declaration (frmsaida_espelho.cpp) ------------
    // Before the header is saved under the emission day of the box: the items copied from a
    // mirror that keep PIS or COFINS the day no longer allows are named, and the clerk says
    // whether to save (false: nothing saved).
    bool ConfirmaItensDoEspelhoNoDia();

    // Each theme's owner adds the further handlers and helpers it needs in its own section:
    // ---- more: frame ----
    void txtdts_LostFocus();  // exit date not before emission
    bool SaidaConfere();      // the same check, refusing with the box's message (false)
    void txtfp_Click();       // payment term chosen: instalments
    void txtpb_GotFocus();
    void txtpl_GotFocus();
    // The recipient's state decides "Destino", whoever fills it (customer code, reload, order
    // billing, typing).
    void txtufcli_Change();
    // The intermediary boxes are open only for a sale not made in person.
    void txtpatend_Click();
    void cboIntermed_Click();
    bool IntermediadorTerceiros() const;  // a remote sale through a third party's platform
    // The customer's registration decides "Cons. Final" (none or "ISENTO": final consumer),
    // whoever fills the customer, as its state decides "Destino".
    void ConsumidorFinalDoCliente();
    // The intermediary as keyed, checked before the header is saved; false after the message.
    bool ConfereIntermediadorTela();
    // The CPF/CNPJ of a party as typed in its box (quem: "do destinatário"; aba: the tab
    // showing it), checked by its digits before a save stores it; an empty box passes. False
    // after the message, with the focus in the box.
    bool ConfereDocumentoTela(QLineEdit* caixa, const QString& quem, int aba);
    // The invoice has a recipient (its name filled, by a customer's code or by hand) before
    // what needs one (antesDe: "salvar a nota fiscal"); else false after a message that names
    // what the code is, with the focus in the code box.
    bool ConfereDestinatarioTela(const QString& antesDe);
    // A recipient whose register keeps the town's name and state but not its IBGE codes (a
    // supplier): the codes from the IBGE table, or the clerk's pick, into the boxes and the
    // party's register, once.
    void CompletaMunicipioDestinatario();
    void LimpaTexto(QWidget* campo);  // TiraAcentos + trim on leaving
    void EscNota();           // Esc: queue row back to waiting, close
    void PreencheFp();        // payment terms list from fpagto
    void PreencheSeries();    // Combo1 from series.ini
    void ImportaCupom();      // coupon import of Command26
    // Saves the lines of an import one by one through the item save, as the clerk saves an
    // item, all in one transaction with what junto writes beside them: every line is an item
    // with its stock, or none is (the first line refused cancels the import, saying so). poe
    // fills the item boxes for line i. True when everything was written.
    bool ImportaLinhasInteiras(int linhas, const std::function<void(int)>& poe, const QString& origem,
                               const std::function<void(db::Database&)>& junto = {});
    void ImportaPedidoChamador();  // order of the calling program (integration mode)
    void ReiniciaTela();      // after an NF-e was settled: ready for the next invoice
    void PreencheEmitente();  // txtufemite and txtform from the company register
    bool NotaIniciada() const;  // series and number both numeric
    void AtivaAbas(std::initializer_list<int> abas, bool ativa = true);
    QString ArquivoPreview;   // last preview written, deleted before the next and at unload
    // ---- more: numbering ----
    // ---- more: state ----
    // "S" once the clerk answered the contingency question with 0 or 1 (for the window's life).
    QString ContingenciaRespondida;
    void txtcdtra_GotFocus();
    // The monitor's in-processing copy of the key, under the sent or the authorised folder.
    bool notaEmProcessamentoNoMonitor(const QString& chave) const;
    // Records the answer the monitor filed for this invoice while it is still pending.
    bool registraDesfechoArquivado(QStringList* ilegiveis = nullptr);
    // An NF-e no longer open (authorised, cancelled, denied, voided, or waiting for the
    // authority) as the database and the monitor's folders hold it now, whatever this window
    // read when it showed it: told, naming the state, and true. Every save and send asks first.
    bool notaFechada();
    // ---- more: printing ----
    // The two model-1 layouts; ImprimeNota chooses one by the last line of nf.ini.
    void ImprimeModelo01();
    void ImprimeModelo02();
    // ---- more: items ----
    QString CfopEstado;  // the fifth CFOP flag: the recipient is in another state
    void Command16_Click();  // F10: the product picker puts its choice into txtCdPro
    void cmdHstProduto_Click();
    void txtCdPro_GotFocus();
    void txtCdPro_LostFocus();
    void txtcdgtin_LostFocus();
    void txtcfopsrv_Change();
    void txtcfop_LostFocus();
    void txtcfopsrv_LostFocus();
    void DBGrid5_Escolhe();  // double click or Enter on a unit of sale
    // The five flags of a CFOP into CfopTipo..CfopRement, cleared (a blank each) when the
    // code is not registered. False when not registered.
    bool CarregaFlagsCfop(const QString& cfop);
    bool EmissorSimples() const;
    void PreencheProduto(db::Recordset& rs, int layout);
    void LimpaProduto();
    // The PIS and COFINS boxes as the item will be stored on the invoice's day: code 08 and no
    // rate once the contributions ended (CalculaImpostosItem writes them so); before, as filled.
    void MostraPisCofinsDoDia();
    // What those boxes held before MostraPisCofinsDoDia put the day's 08 in them (code, rate of
    // the PIS, code, rate of the COFINS: the register's, the single-phase table's); empty while
    // the boxes hold what the item is keyed with. The row keeps it for another day, and an import
    // whose declaration was registered before the end gets it back (MostraPisCofinsDaImportacao).
    QStringList PisCofinsAntesDoDia;
    // The PIS and COFINS codes and rates the item being saved is keyed with (the boxes, or what
    // they held before the day's 08), the codes as the operation takes them.
    saida::PisCofinsDoItem PisCofinsDigitado() const;
    // After the import declaration of the item is typed: an import's PIS and COFINS fall due on
    // the day its declaration was registered (Lei 10.865/2004, art. 4º, I), and a declaration
    // registered before the contributions ended brings back the boxes the invoice's day cleared.
    void MostraPisCofinsDaImportacao();
    // ---- more: item save ----
    void DBGrid1_DblClick();  // deletes the product item of the row
    void DBGrid2_DblClick();  // deletes the service item of the row
    bool ChecaItemAntesDaGravacao();    // checks up to the item limit, with the credit question
    bool ChecaItemDepoisDoGtin();       // stock, approximate-tax percentage, ANP state
    bool GravaLinhaItem();              // GTIN, row and stock movement, as one write
    void LimpaItemGravado();
    // ---- more: totals ----
    void txtcdsrv_Change();
    void txtdssrv_Click();
    void txtvrusrv_LostFocus();
    void txtQtde_LostFocus();
    void txtvru_GotFocus();
    void txtvru_LostFocus();
    void txtvrfrete_LostFocus();
    void txtoutrasdesp_LostFocus();
    void txtvrseg_LostFocus();
    void txtvrdesc_LostFocus();
    void txtvdesc_LostFocus();
    // The second, shorter totals routine (counts the services and warns at the item limit).
    // Simples Nacional credit rate of the invoice: the last item rate above zero.
    double AliqCreditoSN = 0;
    // ---- more: mirror ----

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(bool& cancel) override;
    void Form_KeyDown(QKeyEvent* e) override;

private:
    void montaTela();
    // Each theme file connects the signals of the handlers it owns.
    void ligaEventosFrame();
    void ligaEventosNumeracao();
    void ligaEventosEstado();
    void ligaEventosImpressao();
    void ligaEventosItens();
    void ligaEventosItemGravar();
    void ligaEventosTotais();
    void ligaEventosEspelho();
    bool primeiraAtivacao_ = true;
    bool bloqueioCriado_ = false;
    QString idCertificado_;  // the certificate query's request name
};
