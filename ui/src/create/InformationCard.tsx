import { translate } from '../i18n';
import type { GalleryForm } from './galleryForm';

export interface InformationCardProps {
  form: GalleryForm;
  onChange: (change: Partial<GalleryForm>) => void;
}

export function InformationCard({ form, onChange }: InformationCardProps) {
  return (
    <section className="card">
      <h2>{translate('publish.sectionTitle')}</h2>
      <div className="row">
        <label className="field">
          {translate('publish.galleryName')}
          <input
            type="text"
            className="text-input"
            value={form.name}
            placeholder={translate('publish.galleryNamePlaceholder')}
            onChange={(event) => onChange({ name: event.target.value })}
          />
        </label>
        <label className="field">
          {translate('publish.gallerySubtitle')}
          <input
            type="text"
            className="text-input"
            value={form.subtitle}
            placeholder={translate('publish.gallerySubtitlePlaceholder')}
            onChange={(event) => onChange({ subtitle: event.target.value })}
          />
        </label>
        <label className="field">
          {translate('publish.galleryDate')}
          <input
            type="date"
            className="text-input"
            value={form.date}
            onChange={(event) => onChange({ date: event.target.value })}
          />
        </label>
        <label className="field">
          {translate('publish.clientReference')}
          <input
            type="text"
            className="text-input"
            value={form.clientReference}
            placeholder={translate('publish.clientReferencePlaceholder')}
            onChange={(event) => onChange({ clientReference: event.target.value })}
          />
        </label>
      </div>
    </section>
  );
}
