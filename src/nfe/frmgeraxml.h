// "Gerando XML": the window the invoice window opens modally to turn the open invoice into the
// NF-e request. On load it checks that the invoice is saved with items and deletes the stale
// answers of its key; on its first activation it runs the writer once and then starts the
// DANFE printer on a preview, or hands the request to the emission monitor, and closes.
#pragma once

#include "nfe/geraxml.h"
#include "platform/forms.h"

#include <QString>
#include <functional>
#include <optional>

class QLineEdit;
class QListWidget;

namespace nfe {
struct EntregaMonitor;
}

class frmgeraxml : public Form {
    Q_OBJECT
public:
    // tela: the invoice window's fields; without it they are read from the open invoice window.
    explicit frmgeraxml(std::optional<nfe::NotaTela> tela = std::nullopt, QWidget* parent = nullptr);
    ~frmgeraxml() override;

    QListWidget* List1;      // progress lines
    QLineEdit* txtlinha_1;   // hidden: the XML declaration
    QLineEdit* txtlinha_2;   // hidden: the root start tag
    QLineEdit* txtlinha_3;   // hidden: the quote character of attribute values

    // "N" once the load found the invoice, "S" once the writer ran; empty when the load refused.
    QString XmlGerado;
    const nfe::ResultadoXml& Resultado() const { return resultado_; }

    // The hand-over to the emission monitor; unset, the monitor window is filled and shown
    // (tests and other callers may take it over).
    static std::function<void(const nfe::EntregaMonitor&)>& AbreMonitor();

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    void Entrega();
    std::optional<nfe::NotaTela> telaDada_;
    nfe::NotaTela tela_;
    nfe::ResultadoXml resultado_;
};
