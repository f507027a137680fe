// The checker of the EFD files the system writes, built from the public layouts
// (the EFD-Contribuições practical guide and the EFD ICMS/IPI guide whose document rules it
// adopts): every register's field count in the file's version, the form of each field, the size
// of each text field and the characters no field may hold (section 2.3 of the guides), its
// domain in the guides' tables (the month's first and last day, the codes
// of each table) and the fields the guides' "Obrig." column requires,
// the rules of a cancelled/denied/voided document, base x rate = value, block A's totals against
// its items, block M against the file's own items, goods and services (contributions, the
// credits of the incoming items and their use, the adjustments for customers' returns), the
// receipt of a rectifying file, the check digits of the access keys and the situation code of
// each direction. The general rules every EFD file shares (the blocks, their order, openings,
// closings and counts, block 9, the tree of the registers and their order under one parent, the
// registers every file carries, one register per key, the codes declared in block 0, the check
// digits of every CNPJ, CPF and state registration, the countries and municipalities of the
// tables) are the layout check's, which runs this one after them (conferencia::Confere): a file
// is checked through it, never through this alone.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace verificaefd {

class ApuracaoIpiEBloco1;

// The first EFD ICMS/IPI layout whose block K carries K010 (IND_TP_LEIAUTE): "017", the periods
// from 01/2023.
inline constexpr const char* kVersaoK010 = "017";

enum class Arquivo {
    Contribuicoes,  // EFD-Contribuições
    BlocoK,         // EFD ICMS/IPI file of block K only (0000, 0001, block K)
};

// The faults found in a file's bytes (Windows-1252, CR LF), one readable line each ("linha 12
// C100: ..."); empty when the file passes the guide's own rules.
QStringList ConfereBytes(const QByteArray& bytes, Arquivo tipo);

// The guide's rules of the reworked file that tie a register to the lines under it or to block 0
// (verificador_efd_cupons.cpp, listed in regras_efd_icms_ipi_lista.md): the reduction Z's partial
// totalizers (C420) against their items (C425) and the analytic records of their rate (C490); the
// day's analytic records by their own fields and, in profile A, against the coupons' items
// (C470); an invoice's analytic records (C190) against its items (C170); the inventory's
// account (H010, profiles A and B) and its complement (H020, by MOT_INV); the stock's item type
// (K200, from its 0200). Lines in the file's order, each fault once the lines it needs are read.
class RegrasCupons {
public:
    RegrasCupons();
    ~RegrasCupons();
    RegrasCupons(const RegrasCupons&) = delete;
    RegrasCupons& operator=(const RegrasCupons&) = delete;

    QStringList linha(QByteArrayView linha, int numero);
    QStringList termina();

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// The rules of the EFD ICMS/IPI guide for the file a fiscal-printer program wrote that the
// system reworks (hundreds of megabytes, checked line by line as it is read; its line order,
// blocks and counts are conferencia's), one object per file, lines in the file's order:
// - every field at most its size, the size its register's table gives it or, for every other
//   field, the guide's general rule ("Todos os campos alfanuméricos terão tamanho máximo de 255
//   caracteres, exceto se houver indicação distinta");
// - 0000 as block K's file: its form, COD_VER valid on DT_FIN, a period of one month, the CNPJ
//   and CPF by their check digits (the CNPJ by the layout, letters only from "021"), the state
//   registration, the codes of its tables;
// - the printer's registers C400, C405, C410, C420, C425, C460, C465, C470 (the guide's ten fields
//   of the extended one) and C490: the form and requirement of each field, their counters' sizes,
//   the models (02, 2D, 60) and situations (00, 01, 02), the reduction Z's day within the
//   period, a coupon's day the reduction's or the next, a CFOP of an internal exit (5...);
// - the registers passed on as read that the guide gives rules of their own: the ICMS ledger's
//   period (E100: its days within 0000's, DT_INI not after DT_FIN) and amounts (E110: each
//   amount's form, and the balance, the ICMS due and the credit carried forward as the guide
//   computes them from the others), block 1's indicators (1010: as many as the layout of 0000's
//   COD_VER has, each "S" or "N"), the inventory's day and motive (H005) and its value (the sum
//   of its items' values, H010);
// - the fields the guide computes from other registers, each settled when the lines it sums are
//   read (the rules listed one a line in regras_efd_icms_ipi_lista.md beside this file): E110
//   against the period's documents (C190, C490, D190 and their adjustments C197, D197) and its
//   adjustments E111, the obligations E116 against what E110 owes; E210 against the ST of the
//   documents of its state, its adjustments E220 and its own fields, E250 against what E210
//   owes; the periods of E100, of E200 per state and of K100 covering 0000's; a state with ST
//   in its documents has its E200; the reduction Z's gross sale (C405) against its totalizers
//   (C420); every "S" of 1010 with its register; block K's K010 after a K001 with data, from
//   layout "017", and a K010 of the stock balances alone with none but K100, K200 and K280.
// linha is the line's bytes (Windows-1252) without its CR LF (the extended C470 without its last
// bar), numero its 1-based place; the faults as Confere names them ("linha 4 0200: ..."). A
// fault of a register its lines after it settle (H005's sum) comes with the line that closes it,
// named by the register's own line, or from termina() at the file's end.
class LinhasIcmsIpi {
public:
    LinhasIcmsIpi();
    ~LinhasIcmsIpi();
    LinhasIcmsIpi(const LinhasIcmsIpi&) = delete;
    LinhasIcmsIpi& operator=(const LinhasIcmsIpi&) = delete;

    QStringList confere(QByteArrayView linha, int numero);
    QStringList termina();

    // The sums across registers (E110 against its documents and adjustments, E210, C405, block
    // K's layout...), line by line, each fault once the lines it needs are read; the block K
    // file's check runs its block K rules too.
    struct Cruzados;

private:
    // The last 0000's period and layout version, and the last reduction Z's day.
    QDate inicio_, fim_, reducao_;
    QString versao_;
    // The inventory open (its line, VL_INV and its items' sum in cents, whether every item's
    // value could be read, its motive, and the item open with whether it had its H030), until a
    // line that is none of its items.
    struct Inventario {
        int linha = 0;
        QString valor;
        qint64 centavos = 0, soma = 0;
        int itens = 0;
        bool legivel = true;
        QString motivo;
        int item = 0;
        bool h030 = false;
    };
    std::optional<Inventario> inventario_;
    QStringList fechaInventario();
    QStringList fechaItem();
    QStringList itemDoInventario(QByteArrayView linha, int numero);
    QStringList confereLinha(QByteArrayView linha, int numero);
    std::unique_ptr<Cruzados> cruzados_;
    // The IPI ledger, the ST ledgers of 0015's states, the adjustments' models and block 1
    // (verificador_efd_apuracao.cpp).
    std::unique_ptr<ApuracaoIpiEBloco1> apuracao_;
    RegrasCupons cupons_;
};

// The indicators 1010 carries in the EFD ICMS/IPI layout of a version (COD_VER of 0000): the
// nine of every version, the three of the GIAF from "013" (2019), the restitution's from "014"
// (2020).
int IndicadoresBloco1(const QString& versao);

// Whether a code is an operation of the published CFOP table (data/cfop.tsv): "5102" is,
// the table's headings ("5000", "5100", "6150") and codes it has not ("7999") are not.
bool CfopDaTabela(const QString& codigo);

// The version each layout takes for a period starting on the given month, as its guide's table says.
QString VersaoContribuicoes(int ano, int mes);
QString VersaoIcmsIpi(int ano, int mes);

}  // namespace verificaefd
