import { Modal } from '../frame/Modal';
import { translate } from '../i18n';
import type { LicensesContent } from './licensesContent';

interface LicensesDialogProps {
  content: Exclude<LicensesContent, { kind: 'none' }>;
  onClose(): void;
}

/** Our own licence notice, then the licences of everything compiled in. Escape leaves it open. */
export function LicensesDialog({ content, onClose }: LicensesDialogProps) {
  return (
    <Modal className="licenses-modal" onDismiss={onClose} closeLabel={translate('licenses.close')}>
      <h2>{translate('licenses.title')}</h2>
      <div className="licenses-body">
        <h3>Varaza</h3>
        {translate('licenses.appLicenseText')
          .split('\n\n')
          .map((paragraph) => (
            <p key={paragraph}>{paragraph}</p>
          ))}
        <h3>{translate('licenses.thirdPartyHeading')}</h3>
        <p className="hint">{translate('licenses.intro')}</p>
        {content.kind === 'loading' && <p className="hint">{translate('licenses.loading')}</p>}
        {content.kind === 'failed' && <p className="error">{translate('licenses.loadFailed')}</p>}
        {/* Our own fragment, made by the build from escaped licence texts. */}
        {content.kind === 'loaded' && <div dangerouslySetInnerHTML={{ __html: content.html }} />}
      </div>
    </Modal>
  );
}
