import type { MouseEvent } from 'react';
import { translate } from '../i18n';
import type { GalleryForm } from './galleryForm';
import { galleryStyles } from './galleryStyles';
import { TextField } from './TextField';

export interface GalleryOptionsCardProps {
  form: GalleryForm;
  /** The preview address of the selected style. */
  stylePreviewAddress: string;
  onChange: (change: Partial<GalleryForm>) => void;
  /** Opens an address in the user's browser; the page itself never navigates. */
  onOpenUrl: (address: string) => void;
}

const annotationChoices = [
  ['allowTextAnnotations', 'publish.allowTextAnnotations'],
  ['allowAudioAnnotations', 'publish.allowAudioAnnotations'],
  ['allowDrawingAnnotations', 'publish.allowDrawingAnnotations'],
] as const;

export function GalleryOptionsCard({
  form,
  stylePreviewAddress,
  onChange,
  onOpenUrl,
}: GalleryOptionsCardProps) {
  const openPreview = (event: MouseEvent) => {
    event.preventDefault();
    onOpenUrl(stylePreviewAddress);
  };
  return (
    <section className="card">
      <h2>{translate('publish.optionsSectionTitle')}</h2>
      <div className="row">
        <TextField
          label={translate('publish.targetSelectionCount')}
          type="number"
          min={1}
          value={form.targetSelectionCount}
          placeholder={translate('publish.targetSelectionCountPlaceholder')}
          onChange={(targetSelectionCount) => onChange({ targetSelectionCount })}
        />
        <div className="field">
          <label className="field">
            {translate('publish.style')}
            <select
              className="text-input"
              value={form.style}
              onChange={(event) => onChange({ style: event.target.value })}
            >
              {galleryStyles.map((style) => (
                <option key={style} value={style}>
                  {translate(`styles.${style}`)}
                </option>
              ))}
            </select>
          </label>
          <a className="link style-preview-link" href={stylePreviewAddress} onClick={openPreview}>
            {translate('publish.stylePreview')}
          </a>
        </div>
        <div className="field">
          <span>{translate('publish.annotations')}</span>
          <div className="row">
            {annotationChoices.map(([field, label]) => (
              <label key={field} className="format-checkbox">
                <input
                  type="checkbox"
                  checked={form[field]}
                  onChange={(event) => onChange({ [field]: event.target.checked })}
                />
                {translate(label)}
              </label>
            ))}
          </div>
        </div>
      </div>
    </section>
  );
}
