// The writer's working parts, shared by geraxml.cpp (frame, identification, parties, totals,
// transport, payment, additional information), geraxml_itens.cpp (product and service items,
// their detail and federal tax groups) and geraxml_icms.cpp (ICMS groups, CEST, FCP, interstate
// sharing). Not for use outside the writer.
#pragma once

#include "nfe/geraxml.h"
#include "nfe/linhas_xml.h"
#include "nfe/regras_pedido.h"
#include "platform/db.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace nfe::detail {

// A refusal: the message is shown, nothing is written.
struct Recusa {
    QString mensagem;
    int botoes;
    QString titulo;
};

// The clerk answered No to a question of the writer: nothing is written, no message follows.
struct Desistencia {};

// Number forms of the request: a point as the decimal separator whatever the workstation uses,
// no thousands separator, halves rounded away from zero as the masks round.
// Exactly d decimals ("###0.00"): Valor(1234.5, 2) = "1234.50".
QString Valor(double v, int decimais);
// Between min and max decimals, trailing zeros beyond min dropped ("#0.00##"): 2.5 -> "2.50",
// 1.23456 -> "1.2346".
QString ValorMinMax(double v, int minimo, int maximo);
// Rounded to d decimals as the masks round.
double Arredonda(double v, int decimais);
// An amount in whole cents, as its two-decimal text says.
qint64 Centavos(double v);
// The longest text the layout takes in the element (0: the element is not cut: a code or a
// value of a closed list).
int TamanhoMaximo(QStringView tag);
// The text cut to the element's length, without the blanks a cut may leave at its end.
QString CortaTexto(QStringView tag, const QString& texto);
// The text as XML content: "&", "<", ">" escaped; line ends and other control characters,
// which no element may hold, become ";" (line feed) or a blank.
QString Xml(const QString& texto);
// Digits only ("12.345-678" -> "12345678").
QString Digitos(const QString& texto);
// An access key as typed or printed (blanks between its groups, small letters): its digits and
// the capital letters of an issuer's CNPJ, as the request carries it.
QString ChaveXml(const QString& texto);
// A CPF/CNPJ as the layout writes it: its digits, or the 14 characters of a CNPJ with letters.
QString DocumentoXml(const QString& texto);
// A code the layout wants without leading zeros ("001" -> "1"); other texts trimmed only.
QString SemZerosEsquerda(const QString& texto);
// A date column (ISO text, a date, or a date text of the workstation); invalid when empty.
QDate DataDe(const QVariant& valor);
QString DataIso(const QDate& d);

// One row of nf_corpo, as the writer reads it.
struct ItemNota {
    double nrItem = 0;
    QString cdbarra, cdgtin, dspro, ncm, cest, cfop, un, cf, xNPed, xnitped, cdanp, ufanp;
    bool gtinNulo = true;
    QString st, origem, rement, infocompl, cstpis, cstcf, calciss, lc, exigiss, incfisciss;
    QString calcipi, bcfrete, bcout;  // the IPI switch; whether freight and other expenses are in the base
    QDate dte;
    double qtde = 0, vru = 0, vrt = 0;
    double frete = 0, seg = 0, desc = 0, outro = 0;
    double bcicms = 0, icms = 0, vricms = 0, rbcicms = 0, iva = 0, bcicmsst = 0, vricmsst = 0;
    double picmsst = 0;  // the ST rate the item was taxed with (0: icms)
    double pfcpst = 0, vfcpst = 0;  // the FCP on the ST (the destination's fund on the goods)
    double pdif = 0;     // the share of the ICMS deferred under CST 51, percent
    double icmSN = 0, vrcred = 0, pfcp = 0, vfcp = 0;
    // The fund's rate the clerk typed for this sale (pfcpvenda): the destination's fund on goods of
    // the items of its act not read; nullopt where nothing was typed.
    std::optional<double> pfcpvenda;
    double ipi = 0, vripi = 0, ppis = 0, pis = 0, pcofins = 0, cofins = 0;
    QVariant bcipi;  // the IPI's stored base; null on a row of an earlier release
    QVariant bcpiscofins;  // the PIS and COFINS's stored base; null on a row of an earlier release
    QVariant pdevol; // the share of the goods a return gives back; null on a row of an earlier release
    double iss = 0, vriss = 0, vrimp = 0;
    std::optional<double> peribt, pIbtFed, pIbtEstado, pIbtMun;
    QString vda;  // the CFOP register's "Venda?" switch the item was saved with
    // The ST withheld before (CST 60, CSOSN 500) the owner shared out to the item: vBCSTRet,
    // pST, vICMSSubstituto, vICMSSTRet; all 0 where no purchase declared it.
    double bcstret = 0, pst = 0, vicmssubst = 0, vicmsstret = 0;
};

// The totals of the request, in cents, summed from the values the items wrote as they wrote
// them: every total equals the sum of its items as the authority adds them up.
struct SomaItens {
    qint64 vBC = 0, vICMS = 0, vBCST = 0, vST = 0, vFCP = 0;
    qint64 vFCPST = 0;
    qint64 vProd = 0, vFrete = 0, vSeg = 0, vDesc = 0, vOutro = 0;
    qint64 vII = 0, vIPI = 0, vIPIDevol = 0, vPIS = 0, vCOFINS = 0, vTotTrib = 0;
    qint64 vServ = 0, vBCISS = 0, vISS = 0, vPISServ = 0, vCOFINSServ = 0;
    bool servicos = false;      // the invoice has service items (ISSQNtot is written)
    bool importacao = false;    // an import: its total carries the ICMS as well
};

// vNF by the authority's rule from the totals the items wrote.
qint64 TotalNota(const SomaItens& soma);

// One row of nf_importacao (the import declaration of an item).
struct DeclaracaoImportacao {
    QString nve, NrDocImp, LocDesemb, ufDesemb, TpVia, tpimp, cnpjimp, ufimp, cdexp, cdfab;
    QDate DtDocImp, DtDesemb;
    double VrAfrmm = 0, bcimp = 0, vrad = 0, vrimp = 0, vriof = 0;
};

struct ProdutoCombustivel {
    QString descanp;
    double pglpp = 0, pgnn = 0, pgni = 0;
};

class Gerador {
public:
    Gerador(const NotaTela& tela, std::function<void(const QString&)> progresso);
    ResultadoXml Executa();

    // ---- The request text (geraxml.cpp) --------------------------------------------------
    // One line: the text starting at column col (col - 1 blanks), ended by CR LF.
    void Linha(int col, QStringView texto);
    // An element holding a text value, cut to its element's length and escaped here.
    void Texto(int col, QStringView tag, const QString& valor);
    // An element holding a number or a code: escaped as a text, never cut.
    void Numero(int col, QStringView tag, const QString& valor);
    // An amount element with two decimals whose value is added, as written, to a total.
    void Soma(int col, QStringView tag, double valor, qint64& total);

private:
    // An element whose value is already escaped.
    void Elemento(int col, QStringView tag, QStringView escapado);

    // ---- Frame, identification, parties, totals, transport, closing (geraxml.cpp) ---------
    void PerguntaConversao();
    void LeAmbiente();
    void LeCabecalho();
    void EscolheDestino();
    void GeraIde();
    void RecusaDestino();
    void GeraIndIntermed(const QString& indPres);
    void GeraInfIntermed();
    void GeraNFref();
    void GeraEmitDest();
    void GeraPaisDestinatario(const QString& cdPais);
    void GeraTotal();
    void GeraTransp();
    void GeraCobr();
    void GeraPag();
    void GeraInfAdic();
    void Grava();

    // ---- Items (geraxml_itens.cpp) ---------------------------------------------------------
    std::vector<ItemNota> LeItens(const QString& tipoprod);
    void CarregaTabelasItens();
    void GeraProdutos();
    void GeraServicos();
    void CalculaIbpt(const ItemNota& it);
    void GeraVTotTrib(const ItemNota& it);
    void GeraParcelas(const ItemNota& it);
    void GeraNve(const ItemNota& it);
    void GeraCEANTrib(const ItemNota& it);
    void GeraDI(const ItemNota& it);
    void GeraComb(const ItemNota& it);
    void RecusaCodigoForaDoRegime(const ItemNota& it) const;
    void RecusaCsosnNaoContribuinte(const ItemNota& it) const;
    void RecusaGtinENcm(const ItemNota& it, bool comGtin) const;
    void GeraIpiII(const ItemNota& it);
    void GeraPis(const ItemNota& it);
    void GeraCofins(const ItemNota& it);
    void GeraPisCofins(const ItemNota& it, bool cofins);
    void GeraImpostoDevol(const ItemNota& it);
    QString NumeroConversao(const QString& cdbarra);
    const std::vector<DeclaracaoImportacao>& Declaracoes(const ItemNota& it);
    bool ItemImportacao() const;

    // ---- ICMS (geraxml_icms.cpp) -------------------------------------------------------------
    void GeraCest(const ItemNota& it);
    void GeraIcms(const ItemNota& it);
    void GeraIcmsMonofasico(const ItemNota& it);
    void GeraFcp(const ItemNota& it);
    void GeraIcmsUFDest(const ItemNota& it);
    void GeraTotaisDifal();
    void CarregaPartilha();
    const NotaPartilha& NotaDaPartilha();
    bool PartilhaDevida();
    bool PartilhaNoItem(const ItemNota& it, bool chavePartilha);
    struct CadastroIcms;
    CadastroIcms CadastroDoItem(const ItemNota& it);

    // ---- Inputs --------------------------------------------------------------------------------
    NotaTela tela_;
    std::function<void(const QString&)> progresso_;
    db::DatabasePtr db_;
    QHash<QString, QVariant> cab_;       // the nf_dados row, by lower-case column name
    QHash<QString, QVariant> empresa_;   // the empresa row
    QVariant Cab(const char* coluna) const;
    QString CabTexto(const char* coluna) const;  // trimmed
    double CabNumero(const char* coluna) const;
    QString Emp(const char* coluna) const;       // trimmed
    // dhCont of the contingency request validated under the key, or agora when there is none.
    QString EntradaEmContingencia(const QString& agora) const;
    // The moment (ISO date-time with its offset), or limite when it is later than that.
    static QString MomentoAte(const QString& momento, const QString& limite);

    // ---- Writer state ----------------------------------------------------------------------
    LinhasXml saida_{Leiaute::NFe};  // the request, UTF-8
    QString chave_;             // the key the request carries
    QString chaveOriginal_;     // the key of the invoice window
    QString serie_, nfnr_;      // of the header row
    QString destino_;           // the target file
    QString ambiente_;          // environment digit
    bool espelho_ = false;
    QString modo_;              // emission mode as chosen
    QString cpfCnpj_;           // the recipient's document without mask, or "EXTERIOR"
    QString idEstrangeiro_;     // a buyer abroad: its own identification, as typed in either box
    QString ufEmitente_;        // issuer UF code
    QString foraEstado_ = "N";  // out-of-state flag
    QString idDest_;            // destination indicator
    QString indIEDest_;         // recipient IE indicator
    QString ufDestinatario_;    // recipient UF code, two characters
    QString placaVeiculo_, ufPlacaVeiculo_;  // kept for the taxpayer's observation
    bool devolucao_ = false;    // the invoice is a return (purpose "4")
    QString finalidade_;        // finNFe as written
    bool entrada_ = false;      // tpNF 0: the goods come in
    bool consumidorFinal_ = false;
    bool intermediador_ = false;  // indIntermed 1: infIntermed follows the payment
    bool aPrazo_ = false;         // the bill carries instalments (dup): the payment is in term
    int nItem_ = 1;

    // Sums of one request.
    SomaItens soma_;
    double totalTributos_ = 0, totalTribFederal_ = 0, totalTribEstadual_ = 0, totalTribMunicipal_ = 0;
    double totalQBCMonoRet_ = 0, totalVICMSMonoRet_ = 0;
    qint64 totalFcpUFDest_ = 0, totalIcmsUFDest_ = 0, totalIcmsUFRemet_ = 0;  // cents

    // Tables read once per request.
    QHash<QString, ProdutoCombustivel> combustiveis_;
    QHash<QString, std::vector<DeclaracaoImportacao>> importacao_;
    QHash<QString, QString> conversao_;
    // What the ICMS groups read from the product register: the monophasic quantity and rate,
    // and the CEST an item under tax substitution falls back on.
    struct CadastroIcms {
        bool achado = false;
        double qtribicm = 0, icmadrem = 0;
        QString cest;
    };
    QHash<QString, CadastroIcms> cadastrosIcms_;
    struct Partilha {
        double icmsie = 0, icmsp = 0;
    };
    std::optional<QHash<QString, Partilha>> partilha_;
    std::optional<NotaPartilha> notaPartilha_;  // the invoice as its ICMSUFDest share reads it
};

}  // namespace nfe::detail
