import type { WithoutServer } from '../shell/contract';
import type { WatermarkPreset } from './watermarkPreset';

/** The Information and Gallery options cards: kept in memory only, as typed. */
export interface GalleryForm {
  name: string;
  subtitle: string;
  /** The date input's value: year-month-day, or empty. */
  date: string;
  clientReference: string;
  /** The number input's text, empty when it holds no valid number. */
  targetSelectionCount: string;
  style: string;
  allowTextAnnotations: boolean;
  allowAudioAnnotations: boolean;
  allowDrawingAnnotations: boolean;
}

export const initialGalleryForm: GalleryForm = {
  name: '',
  subtitle: '',
  date: '',
  clientReference: '',
  targetSelectionCount: '',
  style: 'aurore',
  allowTextAnnotations: false,
  allowAudioAnnotations: false,
  allowDrawingAnnotations: false,
};

/** What a publish is started from besides the form, read at the press. */
export interface PublishSource {
  publicBaseUrl: string;
  sourceFolder: string;
  extensions: string[];
  preset: WatermarkPreset;
  apiKey: string;
}

function trimmedOrNull(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === '' ? null : trimmed;
}

/**
 * The arguments of `publish_gallery`. The name goes as typed; the service judges every value,
 * so a count of 0 or 2.5 is sent as it is and comes back refused. The service's address is
 * added by the command call, as for every service command.
 */
export function publishArguments(
  form: GalleryForm,
  source: PublishSource,
): WithoutServer<'publish_gallery'> {
  const count = form.targetSelectionCount.trim();
  return {
    publicBaseUrl: source.publicBaseUrl,
    name: form.name,
    subtitle: trimmedOrNull(form.subtitle),
    date: form.date === '' ? null : form.date,
    clientReference: trimmedOrNull(form.clientReference),
    targetSelectionCount: count === '' ? null : Number(count),
    style: form.style,
    allowTextAnnotations: form.allowTextAnnotations,
    allowAudioAnnotations: form.allowAudioAnnotations,
    allowDrawingAnnotations: form.allowDrawingAnnotations,
    sourceFolder: source.sourceFolder,
    extensions: source.extensions,
    preset: source.preset,
    apiKey: source.apiKey,
  };
}
