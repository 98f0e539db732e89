import { stylePreviewUrl } from '../config';
import type { ApiKeyStore } from '../frame/apiKeyStore';
import { translate, uiBaseLanguage } from '../i18n';
import { openUrl } from '../shell';
import { useStore } from '../state/store';
import type { PublishSettingsStore } from '../storage/settingsStores';
import { usePublishSettings } from '../storage/useStoredSettings';
import { formatError } from '../tasks/errors';
import type { PublishOutcomeStore } from '../tasks/publishOutcomeStore';
import type { RunnerStore } from '../tasks/runnerStore';
import { useTaskRunner } from '../tasks/useTaskRunner';
import type { GalleryOptionsCardProps } from './GalleryOptionsCard';
import type { InformationCardProps } from './InformationCard';
import type { OutputSizeCardProps } from './OutputSizeCard';
import type { PhotosCardProps } from './PhotosCard';
import type { PublishCardProps } from './PublishCard';
import type { WatermarkCardProps } from './WatermarkCard';
import type { CreateTabFlows } from './createTabFlows';
import type { CreateTabStore } from './createTabStore';
import { stylePreviewAddress } from './galleryStyles';
import { canPublish, publishReadiness } from './publishRule';

/** What the Create tab is drawn from, all held by the page's stores. */
export interface CreateTabStores {
  tab: CreateTabStore;
  flows: CreateTabFlows;
  settings: PublishSettingsStore;
  outcome: PublishOutcomeStore;
  publishRunner: RunnerStore;
  apiKey: ApiKeyStore;
}

export interface CreateTabCards {
  photos: PhotosCardProps;
  watermark: WatermarkCardProps;
  outputSize: OutputSizeCardProps;
  information: InformationCardProps;
  options: GalleryOptionsCardProps;
  publish: PublishCardProps;
}

const openInBrowser = (address: string) => void openUrl(address).catch(() => {});

/** The Create tab's stores as its six cards draw them. */
export function useCreateTab(stores: CreateTabStores): { cards: CreateTabCards } {
  const { flows } = stores;
  const settings = usePublishSettings(stores.settings);
  const tab = useStore(stores.tab);
  const outcome = useStore(stores.outcome);
  const publishRunner = useTaskRunner(stores.publishRunner);
  const { key } = useStore(stores.apiKey);
  const { form } = tab;

  const cards: CreateTabCards = {
    photos: {
      sourceFolder: tab.sourceFolder,
      enabledFormats: settings.enabledFormats,
      photoCount: tab.photos.length,
      listingErrorMessage: tab.listingFailure && formatError(translate, tab.listingFailure.error),
      onPickFolder: () => void flows.pickFolder(),
      onToggleFormat: flows.toggleFormat,
    },
    watermark: { settings, onChange: flows.changeSettings, onPickLogo: () => void flows.pickLogo() },
    outputSize: {
      maxDimension: settings.maxDimension,
      onChange: (maxDimension) => flows.changeSettings({ maxDimension }),
    },
    information: { form, onChange: stores.tab.changeForm },
    options: {
      form,
      stylePreviewAddress: stylePreviewAddress(stylePreviewUrl, form.style, uiBaseLanguage()),
      onChange: stores.tab.changeForm,
      onOpenUrl: openInBrowser,
    },
    publish: {
      runner: publishRunner,
      logRef: publishRunner.logRef,
      enabled: canPublish(publishReadiness(tab, settings, key, publishRunner.state === 'running')),
      interrupted: outcome.interruptedPublish,
      shareLink: outcome.publishedGallery?.url ?? null,
      copied: tab.copied,
      onPublish: flows.publish,
      onCopy: () => void flows.copyShareLink(),
      onOpenUrl: openInBrowser,
    },
  };
  return { cards };
}
