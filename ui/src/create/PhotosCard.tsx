import { PathText } from '../frame/PathText';
import { translate } from '../i18n';
import { photoFormats } from './photoFormats';

export interface PhotosCardProps {
  sourceFolder: string | null;
  enabledFormats: readonly string[];
  photoCount: number;
  /** The failure of the latest applied listing, as a message; null when there is none. */
  listingErrorMessage: string | null;
  onPickFolder: () => void;
  onToggleFormat: (label: string) => void;
}

export function PhotosCard(props: PhotosCardProps) {
  const { sourceFolder, enabledFormats, photoCount, listingErrorMessage } = props;
  return (
    <section className="card">
      <h2>{translate('folders.sectionTitle')}</h2>
      <div className="row">
        <button type="button" onClick={props.onPickFolder}>
          {translate('folders.pickSource')}
        </button>
        <PathText>{sourceFolder ?? translate('folders.noneChosen')}</PathText>
      </div>
      <p className="hint format-formats-label">{translate('folders.formatsLabel')}</p>
      <div className="row">
        {photoFormats.map(({ label }) => (
          <label key={label} className="format-checkbox">
            <input
              type="checkbox"
              checked={enabledFormats.includes(label)}
              onChange={() => props.onToggleFormat(label)}
            />
            {label}
          </label>
        ))}
      </div>
      {listingErrorMessage !== null ? (
        <p className="error">{listingErrorMessage}</p>
      ) : (
        sourceFolder !== null && (
          <p className="hint">{translate('folders.imagesDetected', { count: photoCount })}</p>
        )
      )}
    </section>
  );
}
