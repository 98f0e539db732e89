import { translate } from '../i18n';
import type { GalleryForm } from './galleryForm';
import { TextField } from './TextField';

export interface InformationCardProps {
  form: GalleryForm;
  onChange: (change: Partial<GalleryForm>) => void;
}

export function InformationCard({ form, onChange }: InformationCardProps) {
  return (
    <section className="card">
      <h2>{translate('publish.sectionTitle')}</h2>
      <div className="row">
        <TextField
          label={translate('publish.galleryName')}
          value={form.name}
          placeholder={translate('publish.galleryNamePlaceholder')}
          onChange={(name) => onChange({ name })}
        />
        <TextField
          label={translate('publish.gallerySubtitle')}
          value={form.subtitle}
          placeholder={translate('publish.gallerySubtitlePlaceholder')}
          onChange={(subtitle) => onChange({ subtitle })}
        />
        <TextField
          label={translate('publish.galleryDate')}
          type="date"
          value={form.date}
          onChange={(date) => onChange({ date })}
        />
        <TextField
          label={translate('publish.clientReference')}
          value={form.clientReference}
          placeholder={translate('publish.clientReferencePlaceholder')}
          onChange={(clientReference) => onChange({ clientReference })}
        />
      </div>
    </section>
  );
}
