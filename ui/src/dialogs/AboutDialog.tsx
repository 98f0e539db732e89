import appIcon from '../assets/app-icon.png';
import { Modal } from '../frame/Modal';
import { translate } from '../i18n';
import { buildCommit, copyrightYear } from './about';
import { ExternalLink } from './ExternalLink';
import { sitePages } from './sitePages';

interface AboutDialogProps {
  /** The application's version, or null until it is known. */
  version: string | null;
  onClose(): void;
  onLicenses(): void;
}

export function AboutDialog({ version, onClose, onLicenses }: AboutDialogProps) {
  return (
    <Modal
      className="about-modal"
      onDismiss={onClose}
      closeLabel={translate('about.close')}
      closeOnEscape
    >
      <img className="about-icon" src={appIcon} alt="" width={56} height={56} />
      <h2>{translate('about.title')}</h2>
      <p>{translate('about.version', { version: version ?? '…', commit: buildCommit })}</p>
      <p className="about-copyright">{translate('about.copyright', { year: copyrightYear })}</p>
      <p className="about-link">
        <ExternalLink href={sitePages().home}>{translate('about.website')}</ExternalLink>
      </p>
      <p className="about-link">
        <button type="button" className="linklike" onClick={onLicenses}>
          {translate('about.licenses')}
        </button>
      </p>
    </Modal>
  );
}
